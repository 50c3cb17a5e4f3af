#!/usr/bin/env bash
# End to end on the real program under Xvfb: the frame keeps its size and position from
# one run to the next, in the user's configuration folder. The first run's frame is moved
# and sized by the window manager's requests (xdotool), File > Exit ends the run, and the
# next run's frame stands at the same place with the same size; a damaged placement file
# is ignored. Exit 77 (skipped) when Xvfb, xdotool, xwd or python3 are missing.
set -uo pipefail
program=$(realpath "${1:?usage: e2e_placement.sh PATH_TO_CANTARO}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_common.sh"
export XDG_CONFIG_HOME=$work/config
placement=$XDG_CONFIG_HOME/cantaro/frame.conf

start() {
  "$program" >>"$work/out.txt" 2>&1 &
  pid=$!
  wait_for 'frame=$(xdotool search --onlyvisible --name "^Cantaro Pro$" 2>/dev/null | head -1); [ -n "$frame" ]' 150 ||
    fail "the frame \"Cantaro Pro\" did not appear"
}
geometry() {  # X Y WIDTH HEIGHT of the frame, as the window manager has it
  eval "$(xdotool getwindowgeometry --shell "$frame")"
  echo "$X $Y $WIDTH $HEIGHT"
}
finish() {
  choose_menu "$frame" f x
  wait_for '! kill -0 "$pid" 2>/dev/null' 100 || fail "File > Exit did not end the program"
  wait "$pid"
  local status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

start
read -r x0 y0 w0 h0 <<<"$(geometry)"
echo "first run: ${w0}x$h0 at $x0,$y0"
xdotool windowsize --sync "$frame" 760 540
xdotool windowmove --sync "$frame" 40 30
wait_for '[ "$(geometry)" != "$x0 $y0 $w0 $h0" ]' 50 || fail "the frame could not be moved"
sleep 0.3
read -r x1 y1 w1 h1 <<<"$(geometry)"
echo "moved to ${w1}x$h1 at $x1,$y1"
finish
[ -s "$placement" ] || fail "no placement was kept in $placement"
echo "kept: $(cat "$placement")"

start
sleep 0.3
read -r x2 y2 w2 h2 <<<"$(geometry)"
echo "second run: ${w2}x$h2 at $x2,$y2"
near() { [ $(($1 - $2)) -ge -2 ] && [ $(($1 - $2)) -le 2 ]; }
near "$w2" "$w1" && near "$h2" "$h1" || fail "the frame came back ${w2}x$h2, not ${w1}x$h1"
near "$x2" "$x1" && near "$y2" "$y1" || fail "the frame came back at $x2,$y2, not $x1,$y1"
finish

# A placement file that does not read is ignored: the frame opens as on a first run.
echo "not a placement" >"$placement"
start
read -r x3 y3 w3 h3 <<<"$(geometry)"
near "$w3" "$w0" && near "$h3" "$h0" || fail "a damaged placement gave ${w3}x$h3, not ${w0}x$h0"
finish
echo "PASSED"
