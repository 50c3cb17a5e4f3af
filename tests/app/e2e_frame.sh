#!/usr/bin/env bash
# End to end on the real program under Xvfb: the frame shows with its menu, the splash
# closes by itself after five seconds, Help > About opens the about box and its OK button
# closes it, Browse creates the song file and opens, a report on the empty song file
# leaves no window behind, File > Exit (with the browse open) ends the process with status 0
# (part "frame", the default); a damaged song file ends the program after its messages
# (part "damaged"). The splash's click and key behaviour is e2e_splash.sh's. A screenshot of the frame is left
# in $CANTARO_E2E_SHOTS (default: the test's temporary folder, printed at the end).
# Exit 77 (skipped) when Xvfb, xdotool, xwd or python3 are missing.
set -uo pipefail
program=$(realpath "${1:?usage: e2e_frame.sh PATH_TO_CANTARO [frame|damaged|key_repair MAKER]}")
part=${2:-frame}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_common.sh"
colours() {  # colours DUMP X Y W H: distinct colours in a box of the dump
  python3 "$here/xwd_tool.py" colours "$@"
}
new_window() {  # a top-level window that was not there when $before_set was taken
  comm -13 <(echo "$before_set") <(top_windows) | head -1
}

# Part "key_repair": a song file whose keys wait for a build (made by the program given as
# the third argument). Browse asks "Invalid Key"; Yes rebuilds the keys and the browse
# opens on the songs; the file is then complete (opened again without a question).
if [ "$part" = key_repair ]; then
  maker=$(realpath "${3:?usage: e2e_frame.sh PATH_TO_CANTARO key_repair PATH_TO_UNBUILT_SONG_FILE}")
  "$maker" || fail "the song file could not be made"
  for round in ask repaired; do
    "$program" >"$work/out.txt" 2>&1 &
    pid=$!
    wait_for 'frame=$(xdotool search --onlyvisible --name "^Cantaro Pro$" 2>/dev/null | head -1); [ -n "$frame" ]' 150 ||
      fail "the frame \"Cantaro Pro\" did not appear"
    before_set=$(top_windows)
    choose_menu "$frame" b Return
    if [ "$round" = ask ]; then
      wait_for 'box_window=$(xdotool search --all --onlyvisible --pid "$pid" --name "^Invalid Key\$" 2>/dev/null | head -1); [ -n "$box_window" ]' 50 ||
        fail "no question \"Invalid Key\" for keys that wait for a build"
      sleep 1
      xwd -root -silent >"$work/question.xwd" && python3 "$here/xwd_tool.py" png "$work/question.xwd" "$shots/key_question.png"
      xdotool windowfocus --sync "$box_window" 2>/dev/null
      xdotool key Return  # Yes, the default button
      wait_for '! top_windows | grep -qx "$box_window"' 50 || fail "Yes did not close the question"
    fi
    sleep 1.5
    xwd -root -silent >"$work/browse.xwd" && python3 "$here/xwd_tool.py" png "$work/browse.xwd" "$shots/key_repaired_$round.png"
    kill -0 "$pid" 2>/dev/null || fail "the program ended ($round): $(cat "$work/out.txt")"
    [ -z "$(comm -13 <(echo "$before_set") <(top_windows))" ] ||
      fail "a message is shown after the browse opened ($round)"
    choose_menu "$frame" f x
    wait_for '! kill -0 "$pid" 2>/dev/null' 100 || fail "File > Exit did not end the program"
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "the program ended with status $status ($round)"
  done
  echo "screenshots: $shots/key_question.png $shots/key_repaired_ask.png $shots/key_repaired_repaired.png"
  echo "PASSED"
  exit 0
fi

# Part "damaged": a song file that is not one. Browse shows "File Access Error"; after
# its OK the program halts with "Disk Error" and ends with status 1.
if [ "$part" = damaged ]; then
  for ((i = 0; i < 300; i++)); do echo "not a song file"; done >"$work/krd.VDB"
  "$program" >"$work/out.txt" 2>&1 &
  pid=$!
  wait_for 'frame=$(xdotool search --onlyvisible --name "^Cantaro Pro$" 2>/dev/null | head -1); [ -n "$frame" ]' 150 ||
    fail "the frame \"Cantaro Pro\" did not appear"
  choose_menu "$frame" b Return
  for caption in "File Access Error" "Halt"; do
    wait_for 'box_window=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$caption\$" 2>/dev/null | head -1); [ -n "$box_window" ]' 50 ||
      fail "no message box \"$caption\""
    sleep 0.3
    xdotool windowfocus --sync "$box_window" 2>/dev/null
    xdotool key space
  done
  wait_for '! kill -0 "$pid" 2>/dev/null' 100 || fail "the program did not end after the halt"
  wait "$pid"
  status=$?
  [ "$status" -eq 1 ] || fail "the program ended with status $status, not 1"
  [ "$(wc -l <"$work/krd.VDB")" -eq 300 ] || fail "the damaged file was changed"
  echo "PASSED"
  exit 0
fi

# Part "frame": the splash closes by itself, then the menu.
"$program" >"$work/out.txt" 2>&1 &
pid=$!
wait_for 'frame=$(xdotool search --onlyvisible --name "^Cantaro Pro$" 2>/dev/null | head -1); [ -n "$frame" ]' 150 ||
  fail "the frame \"Cantaro Pro\" did not appear"
started=$(date +%s.%N)
window_geometry "$frame" || fail "no geometry of the window $frame"
fx=$X fy=$Y fw=$WIDTH fh=$HEIGHT
echo "frame $frame at $fx,$fy size ${fw}x$fh"

# The splash stands in the frame's client area (between the menu bar and the status bar):
# a window with a picture, many colours where the empty area has one or two.
sleep 1
xwd -root -silent >"$work/splash.xwd" || fail "no screenshot"
python3 "$here/xwd_tool.py" png "$work/splash.xwd" "$shots/frame_with_splash.png"
box="$((fx + 4)) $((fy + 24)) $((fw - 8)) $((fh - 54))"
with_splash=$(colours "$work/splash.xwd" $box)
[ "$with_splash" -gt 8 ] || fail "no splash picture in the frame ($with_splash colours)"

# Five seconds after it opened it has closed by itself: the client area is plain again.
left=$(python3 -c "print(max(0.0, $started + 5.8 - $(date +%s.%N)))")
sleep "$left"
wait_for 'xwd -root -silent >"$work/frame.xwd"; [ "$(colours "$work/frame.xwd" $box)" -le 4 ]' 30 ||
  fail "the splash did not close by itself after five seconds"
python3 "$here/xwd_tool.py" png "$work/frame.xwd" "$shots/frame.png"
# The menu bar shows its six titles: the strip under the caption is not plain.
menu=$(colours "$work/frame.xwd" "$fx" "$fy" 260 20)
[ "$menu" -gt 2 ] || fail "no menu bar at the top of the frame"

# Help > About through the menu's key letters: a second top-level window opens.
before=$(top_windows | wc -l)
before_set=$(top_windows)
choose_menu "$frame" h a
wait_for '[ "$(top_windows | wc -l)" -gt "$before" ]' 50 || fail "Help > About opened no window"
about=$(new_window)
[ -n "$about" ] || fail "the about window was not found"
window_geometry "$about" || fail "no geometry of the window $about"
echo "about $about at $X,$Y size ${WIDTH}x$HEIGHT"
xwd -root -silent >"$work/about.xwd" && python3 "$here/xwd_tool.py" png "$work/about.xwd" "$shots/about.png"
# OK: the button at 106,165 (55 x 14) of the 267 x 185 window, in dialog units.
xdotool mousemove $((X + WIDTH * 1335 / 2670)) $((Y + HEIGHT * 172 / 185)) click 1
wait_for '[ "$(top_windows | wc -l)" -eq "$before" ]' 50 || fail "OK did not close the about window"

# Browse on the first run: the song file is created in the folder the program was started
# in, and the browse window opens in the frame without any message.
[ ! -e "$work/krd.VDB" ] || fail "a song file existed before the browse"
choose_menu "$frame" b Return
wait_for '[ -e "$work/krd.VDB" ]' 50 || fail "Browse did not create the song file krd.VDB"
wait_for 'xwd -root -silent >"$work/browse.xwd"; [ "$(colours "$work/browse.xwd" $box)" -gt 8 ]' 50 ||
  fail "no browse window in the frame"
sleep 0.5
xwd -root -silent >"$work/browse.xwd" && python3 "$here/xwd_tool.py" png "$work/browse.xwd" "$shots/browse.png"
[ "$(top_windows | wc -l)" -eq "$before" ] || fail "Browse on an empty song file showed a message"

# A report of the empty song file: its progress window closes at once, no preview and
# no message follow, and the program goes on.
choose_menu "$frame" r a
sleep 2
xwd -root -silent >"$work/report.xwd" && python3 "$here/xwd_tool.py" png "$work/report.xwd" "$shots/report.png"
wait_for '[ "$(top_windows | wc -l)" -eq "$before" ]' 50 ||
  fail "Print By Artist on an empty song file left a window open"
kill -0 "$pid" 2>/dev/null || fail "the program ended after the report"

# File > Exit ends the program with status 0.
choose_menu "$frame" f x
wait_for '! kill -0 "$pid" 2>/dev/null' 100 || fail "File > Exit did not end the program"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"


echo "screenshots: $shots/frame.png $shots/frame_with_splash.png $shots/about.png $shots/browse.png $shots/report.png"
echo "PASSED"
