#!/usr/bin/env bash
# End to end on the real program under Xvfb, printing through a real spooler: a CUPS
# scheduler of the run's own (its configuration, spool and logs in a temporary folder,
# listening on a socket there, stopped when the run ends) gets a PDF printer as its
# default; Reports > Print By Artist on sixty songs, File > Print in the preview, and the
# PDF the spooler made has one page per previewed page, the report's text (accented
# names included) and the job's title.
#
# Exit 77 (skipped) when the scheduler cannot run at all (not installed, or it does not
# start), or when Xvfb, xdotool, xwd or python3 are missing.
set -uo pipefail
program=$(realpath "${1:?usage: e2e_print.sh PATH_TO_CANTARO PATH_TO_VDBTOOL}")
vdbtool=$(realpath "${2:?usage: e2e_print.sh PATH_TO_CANTARO PATH_TO_VDBTOOL}")
here=$(cd "$(dirname "$0")" && pwd)
for tool in cupsd lpadmin lpstat pdfinfo pdftoppm pdftotext; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (packages cups, poppler-utils)"
    exit 77
  fi
done
source "$here/e2e_common.sh"

# The scheduler's folder may not be private to this user: as root the scheduler runs its
# filters as another user, who must reach the spool.
cups=$(mktemp -d /tmp/cantaro_cups_XXXXXX)
chmod 755 "$cups"
mkdir -p "$cups/spool" "$cups/cache" "$cups/state" "$cups/log" "$cups/pdf"
chmod 1777 "$cups/pdf"
cupsd_pid=
stop_cups() {
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null
    wait "$cupsd_pid" 2>/dev/null
    cupsd_pid=
  fi
  rm -rf "$cups"
}
trap 'status=$?; stop_cups; [ "$status" -eq 0 ] && rm -rf "$work"' EXIT

cat >"$cups/cupsd.conf" <<EOF
Listen $cups/cups.sock
LogLevel warn
Browsing No
DefaultAuthType None
ErrorPolicy abort-job
<Location />
  Order allow,deny
  Allow all
</Location>
EOF
cat >"$cups/cups-files.conf" <<EOF
ServerRoot $cups
RequestRoot $cups/spool
TempDir $cups/spool
CacheDir $cups/cache
StateDir $cups/state
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
EOF
export CUPS_SERVER=$cups/cups.sock
cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" >"$cups/log/cupsd.out" 2>&1 &
cupsd_pid=$!
if ! wait_for 'lpstat -r 2>/dev/null | grep -q "is running"' 100; then
  echo "SKIPPED: the print scheduler cupsd does not start here:"
  cat "$cups/log/cupsd.out" "$cups/log/error_log" 2>/dev/null
  exit 77
fi

# The printer: CUPS's generic PDF printer, writing each job's PDF to a file of this run.
# (The cups-pdf backend would write through PostScript, which keeps the look of the pages
# but not their text, which this run reads back.)
printer=CantaroPDF
lpadmin -p "$printer" -E -v "file://$cups/pdf/printed.pdf" \
  -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd \
  >"$cups/log/lpadmin.out" 2>&1 || fail "lpadmin: $(cat "$cups/log/lpadmin.out")"
lpadmin -d "$printer" >/dev/null 2>&1 || fail "the PDF printer could not be made the default"
lpstat -d | grep -q "$printer" || fail "the default printer is not $printer: $(lpstat -d)"

export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
{
  echo "SNG:ARTIST,SNG:TITLE,SNG:ALBUM,SNG:MEDIA,SNG:FILENUMBER,SNG:RELEASEDATE"
  echo "Ärzte,Schrei nach Liebe,Die Bestie in Menschengestalt,CD,F1,70000"
  echo "Björk,Jóga,Homogenic,CD,F2,72000"
  echo "Sigur Rós,Hoppípolla,Takk...,LP,F3,75000"
  for ((i = 4; i <= 60; i++)); do echo "Artist $i,Title $i,Album $((i % 7)),CD,F$i,63196"; done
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
pages=$(find "$TMPDIR" -maxdepth 1 -name 'ORV*' | wc -l)
[ "$pages" -ge 2 ] || fail "sixty songs made $pages page files, not several"

choose_menu "$preview" f p
wait_for '! top_windows | grep -qx "$preview"' 50 || fail "File > Print did not close the preview"
# The job is done when the spooler holds nothing more and the PDF is complete.
pdf_done() {
  pdf=$(find "$cups/pdf" -name '*.pdf' | head -1)
  [ -n "$pdf" ] && [ -z "$(lpstat -o 2>/dev/null)" ] && pdfinfo "$pdf" >/dev/null 2>&1
}
wait_for pdf_done 600 || {
  echo "--- spooler log"; cat "$cups/log/error_log" 2>/dev/null
  fail "no PDF came from the printer (jobs: $(lpstat -W all -o 2>&1))"
}
cp "$pdf" "$work/printed.pdf"
pdf=$work/printed.pdf

printed=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
[ "$printed" = "$pages" ] || fail "the PDF has $printed pages, the preview showed $pages"
pdftoppm -png -r 20 "$pdf" "$work/page" || fail "pdftoppm could not render the PDF"
rendered=$(find "$work" -maxdepth 1 -name 'page*.png' | wc -l)
[ "$rendered" = "$pages" ] || fail "pdftoppm rendered $rendered pages, not $pages"
pdftotext -layout "$pdf" "$work/printed.txt" || fail "pdftotext could not read the PDF"
for text in "Songs by Artist" "File Number" "Release Date" "Homogenic" "Takk..." \
  "Artist 60" "Title 60" "F60"; do
  grep -qF "$text" "$work/printed.txt" || fail "the printed pages lack \"$text\""
done
# Every page has its number at its foot.
for ((p = 1; p <= pages; p++)); do
  grep -qE "Page +$p\b" "$work/printed.txt" || fail "no page is numbered $p"
done
# The spooler lists the job under the report's name.
pdfinfo "$pdf" | grep '^Title:' | grep -q 'Cantaro Pro.*Songs by Artist' ||
  fail "the job's title is not the report's: $(pdfinfo "$pdf" | grep '^Title:')"

kill -0 "$pid" 2>/dev/null || fail "the program ended after printing"
choose_menu "$frame" f x
wait_for '! kill -0 "$pid" 2>/dev/null' 100 || fail "File > Exit did not end the program"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "PASSED"
