#!/usr/bin/env bash
# Configures and builds the plug-in, the tools and the tests into build/ (or $CANTABEL_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CANTABEL_BUILD_DIR:-$root/build}"
# Paths relative to the tree, so that another clone of the project reuses the same ccache entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "$@"
fi
cmake --build "$build" --parallel "$(nproc)"
