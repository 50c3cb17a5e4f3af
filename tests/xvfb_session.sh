#!/usr/bin/env bash
# Runs a command with an X server of its own and ends with the command's exit status.
#
#   xvfb_session.sh COMMAND [ARGS...]
#
# The server chooses a free display number itself (-displayfd) and says it only once it
# accepts connections, so runs started at the same moment never race for a number and
# the command never starts before its server. When the command ends, the server is
# stopped and waited for: the next run never meets a server that is still closing, whose
# socket it could otherwise lose. Exit 77 (skipped) when Xvfb is not installed.
set -uo pipefail
command -v Xvfb >/dev/null || {
  echo "SKIPPED: Xvfb is not installed (package xvfb)"
  exit 77
}

dir=$(mktemp -d /tmp/cantaro_xvfb_XXXXXX)
server=
child=
stop_server() {
  [ -n "$child" ] && kill "$child" 2>/dev/null
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
  fi
  rm -rf "$dir"
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Local connections need no cookie: the server listens on no network port. Without
# -noreset the server starts over whenever its last client leaves, and refuses
# connections meanwhile: a helper that looks at the display and leaves (the
# assistive-technology bus launcher does) would make the program's own connection fail.
# A server that gives up at once (two starting together can both pick one number, and
# the later one then finds the other's lock) is started again.
number=
for attempt in 1 2 3; do
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$dir/display" 2>>"$dir/server.log" &
  server=$!
  for _ in $(seq 1 400); do  # up to 20 seconds on a loaded machine
    number=$(head -n 1 "$dir/display" 2>/dev/null)
    [ -n "$number" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$number" ] && break
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=
  sleep 0.$((RANDOM % 5 + 1))
done
if [ -z "$number" ]; then
  echo "FAILED: the X server did not start"
  cat "$dir/server.log"
  exit 1
fi

export DISPLAY=":$number"
unset XAUTHORITY

# A window manager, as every user has: without one, transient windows are painted black
# and focus moves differently from a desktop. The run waits until the manager has taken
# the screen (it sets _NET_SUPPORTING_WM_CHECK on the root window), so that the first
# window the command maps is already managed.
wm=
stop_wm() {
  if [ -n "$wm" ]; then
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
    wm=
  fi
}
if command -v openbox >/dev/null; then
  mkdir -p "$dir/config/openbox"
  XDG_CONFIG_HOME="$dir/config" openbox --sm-disable >>"$dir/wm.log" 2>&1 &
  wm=$!
  for _ in $(seq 1 200); do  # up to 10 seconds on a loaded machine
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
else
  echo "NOTE: openbox is not installed; the command runs without a window manager"
fi
trap 'stop_wm; stop_server' EXIT
# In the background, so that a stop signal (a test's time limit) ends it and the server.
"$@" &
child=$!
wait "$child"
status=$?
child=
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ -s "$dir/server.log" ]; then
  echo "--- X server output"
  cat "$dir/server.log"
fi
exit "$status"
