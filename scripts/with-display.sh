#!/usr/bin/env bash
# Runs a command with an X display: the one that is there, or a virtual one with a window
# manager (JUCE 7.0.5 windows can fail with an X BadAtom error on a bare server).
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
  status=0
  "$@" || status=$?
  kill $wm 2>/dev/null || true
  exit $status
' cantabel-display "$@"
