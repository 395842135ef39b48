#!/usr/bin/env bash
# Builds the plug-in and plays the example song in the stand-in host, with the plug-in window
# on the display that is there (or none). Extra arguments go to the host: see --help.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="${CANTABEL_BUILD_DIR:-$root/build}"
exec "$build/tools/preview-host/preview-host" --song "$root/examples/example-song.lrc" --play "$@"
