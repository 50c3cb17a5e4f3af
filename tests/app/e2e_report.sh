#!/usr/bin/env bash
# End to end on the real program under Xvfb: Reports > Print By Artist on a song file of
# sixty songs generates its pages (page files in the temporary folder) and shows them in
# the window "Report Preview"; its File > Exit closes the preview without printing, the
# page files are deleted and the program goes on; File > Exit of the frame ends it with
# status 0. A screenshot of the preview is left in $CANTARO_E2E_SHOTS (default: the test's
# temporary folder). Exit 77 (skipped) when Xvfb, xdotool, xwd or python3 are missing.
set -uo pipefail
program=$(realpath "${1:?usage: e2e_report.sh PATH_TO_CANTARO PATH_TO_VDBTOOL}")
vdbtool=$(realpath "${2:?usage: e2e_report.sh PATH_TO_CANTARO PATH_TO_VDBTOOL}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_common.sh"
page_files() {
  find "$TMPDIR" -maxdepth 1 -name 'ORV*' | wc -l
}

export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
{
  echo "SNG:ARTIST,SNG:TITLE,SNG:ALBUM,SNG:MEDIA,SNG:FILENUMBER,SNG:RELEASEDATE"
  # Accented names among them, as a real catalogue has.
  names=("Ärzte" "Björk" "Sigur Rós" "Artist")
  for ((i = 1; i <= 60; i++)); do echo "${names[i % 4]} $((61 - i)),Títle $i,Album $((i % 7)),CD,F$i,63196"; done
} >"$work/songs.csv"
"$vdbtool" import krd "$work/songs.csv" --songs >"$work/import.txt" 2>&1 ||
  fail "the songs could not be imported: $(cat "$work/import.txt")"

"$program" >"$work/out.txt" 2>&1 &
pid=$!
wait_for 'frame=$(xdotool search --onlyvisible --name "^Cantaro Pro$" 2>/dev/null | head -1); [ -n "$frame" ]' 150 ||
  fail "the frame \"Cantaro Pro\" did not appear"
choose_menu "$frame" r a
wait_for 'preview=$(xdotool search --all --onlyvisible --pid "$pid" --name "^Report Preview$" 2>/dev/null | head -1); [ -n "$preview" ]' 300 ||
  fail "Print By Artist showed no preview"
# The pages are the report's page files, listed in the preview.
wait_for '[ "$(page_files)" -ge 2 ]' 50 || fail "sixty songs made $(page_files) page files, not several"
pages=$(page_files)
echo "preview $preview of $pages pages"
sleep 0.5
xwd -root -silent >"$work/preview.xwd" && python3 "$here/xwd_tool.py" png "$work/preview.xwd" "$shots/preview.png"

choose_menu "$preview" f x
wait_for '! top_windows | grep -qx "$preview"' 50 || fail "File > Exit did not close the preview"
wait_for '[ "$(page_files)" -eq 0 ]' 50 || fail "the page files were not deleted: $(page_files) left"
kill -0 "$pid" 2>/dev/null || fail "the program ended after the preview"

choose_menu "$frame" f x
wait_for '! kill -0 "$pid" 2>/dev/null' 100 || fail "File > Exit did not end the program"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "screenshot: $shots/preview.png"
echo "PASSED"
