#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit, server, host (the real
# module in the stand-in host), web (the real page in headless Chromium), the benchmarks in a
# short mode, and the server tests again under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CANTABEL_BUILD_DIR:-$root/build}"
tsan="${CANTABEL_TSAN_BUILD_DIR:-$root/build-tsan}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

jobs="$(nproc)"
bash "$root/scripts/with-display.sh" \
  ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$jobs"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$tsan/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$tsan" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANTABEL_SANITIZE_THREAD=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
cmake --build "$tsan" --parallel "$jobs" --target cantabel_remote_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/unit/remote/tsan-suppressions.txt" \
  ctest --test-dir "$tsan" --output-on-failure --timeout 900 -L remote
