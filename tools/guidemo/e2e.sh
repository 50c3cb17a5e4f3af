#!/bin/sh
# End-to-end check of platform/gui on a real X display: starts guidemo under Xvfb, saves
# its screenshot, chooses File/Exit with the keyboard through xdotool and expects the
# program to end with 0.
#   tools/guidemo/e2e.sh BUILD_DIR [PNG]
set -eu
build=${1:?build directory}
png=${2:-guidemo.png}
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
# The X libraries keep allocations until exit that the leak checker would report.
export ASAN_OPTIONS=detect_leaks=0
exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  "$0" "$1" --stay & pid=$!
  w=""
  for i in $(seq 1 50); do
    w=$(xdotool search --name "^Cantaro Pro$" 2>/dev/null | head -1) || true
    [ -n "$w" ] && break
    sleep 0.2
  done
  [ -n "$w" ] || { echo "no frame window"; kill $pid; exit 1; }
  sleep 1
  xdotool windowfocus --sync "$w"
  xdotool key --window "$w" alt+f
  sleep 0.5
  xdotool key x
  for i in $(seq 1 25); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
  if kill -0 $pid 2>/dev/null; then echo "File/Exit did not end the program"; kill $pid; exit 1; fi
  wait $pid
' "$build/tools/guidemo/guidemo" "$png"
