#!/usr/bin/env bash
# The whole tools against the sqlite3 command-line, process against process, on the same
# generated songs CSV (whole_songs.cpp says what the songs are like):
#
#   bench/whole/compare.sh [SONGS]      SONGS defaults to 100000; 1000000 for the large run
#
# Builds vdbtool and whole_songs (release, in build-bench/ or BUILD=DIR), then runs each workload RUNS times
# (default 3), the two sides in turn, and prints for each the median wall seconds of either
# side, the median of the pairs' ratios ours/SQLite (below 1: we are faster) and the peak
# resident memory of either side's process. SQLite gets four NOCASE indexes like the song
# file's keys, its default rollback journal and synchronous=FULL (the shell's defaults).
#
#   import, one transaction        vdbtool import --transaction-size SONGS vs .import
#   import, transactions of 1000   vdbtool import --transaction-size 1000 vs one .import
#                                  per 1000 rows (each .import is a transaction)
#   import, default                vdbtool import without the option (vs .import, one
#                                  transaction)
#   export in artist order         vdbtool export --key SNG:SONGSBYARTIST vs a SELECT ...
#                                  ORDER BY artist, title (NOCASE) with -csv, both to a file
#   rebuild of all keys            whole_songs rebuild vs REINDEX
#   rebuild, every entry stale     the same after whole_songs stale (every key entry names
#                                  its record by a value it does not have: each must be
#                                  made anew) vs REINDEX
#   pack                           whole_songs pack vs VACUUM
#   durable single add             whole_songs durable (200 adds, each written back on its
#                                  own, seconds per add) vs four write + fdatasync of a page
#
# /usr/bin/time gives the wall time and the peak memory of each process. TMPDIR chooses
# where the files go (the disk under test); they are removed at the end. VDBTOOL=PATH and
# HELPER=PATH (both) run programs built elsewhere instead, e.g. of an earlier commit.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
songs=${1:-100000}
runs=${RUNS:-3}
build=${BUILD:-build-bench}
if [ -n "${VDBTOOL:-}" ] && [ -n "${HELPER:-}" ]; then
  vdbtool=$VDBTOOL
  helper=$HELPER
else
  cantaro_configure "$build" Release -DCANTARO_TESTS=OFF -DCANTARO_BENCH=ON
  cmake --build "$CANTARO_TOP/$build" -j 6 --target vdbtool whole_songs >/dev/null
  vdbtool=$CANTARO_TOP/$build/tools/vdbtool/vdbtool
  helper=$CANTARO_TOP/$build/bench/whole/whole_songs
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/cantaro_whole_XXXXXX")
trap 'rm -rf "$work"' EXIT

csv=$work/songs.csv
"$helper" csv "$songs" "$csv"
tail -n +2 "$csv" | split -l 1000 -a 5 - "$work/chunk_"
{
  for chunk in "$work"/chunk_*; do echo ".import --csv $chunk songs"; done
} >"$work/import_1000.sql"
echo "songs: $songs, CSV $(du -h "$csv" | cut -f1), runs: $runs"

schema="CREATE TABLE songs(artist TEXT COLLATE NOCASE, title TEXT COLLATE NOCASE,
 album TEXT COLLATE NOCASE, media TEXT COLLATE NOCASE, filenumber TEXT COLLATE NOCASE,
 releasedate INTEGER, notes TEXT);
CREATE INDEX by_artist ON songs(artist, title);
CREATE INDEX by_title ON songs(title, artist);
CREATE INDEX by_album ON songs(album, artist, title);
CREATE INDEX by_media ON songs(media, filenumber, title);"
ours=$work/ours/songs  # the engine adds the extension .VDB
theirs=$work/songs.sqlite
mkdir -p "$work/ours"

# timed OUT CMD...: runs CMD with its output to OUT; sets secs and kib.
timed() {
  local out=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$out"
  read -r secs kib <"$work/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

results=()
# pair NAME PREP_OURS RUN_OURS PREP_THEIRS RUN_THEIRS: each a function name; RUN_* run
# through `timed`, or print their own seconds when the name ends in _self.
pair() {
  local name=$1 prep_a=$2 run_a=$3 prep_b=$4 run_b=$5 i a b
  local -a ta=() tb=() tr=() ma=() mb=()
  for ((i = 0; i < runs; i++)); do
    $prep_a
    if [[ $run_a == *_self ]]; then a=$($run_a); else $run_a; a=$secs; ma+=("$kib"); fi
    $prep_b
    if [[ $run_b == *_self ]]; then b=$($run_b); else $run_b; b=$secs; mb+=("$kib"); fi
    ta+=("$a")
    tb+=("$b")
    tr+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
  done
  local mid_a mid_b mid_r peak_a peak_b
  mid_a=$(printf '%s\n' "${ta[@]}" | median)
  mid_b=$(printf '%s\n' "${tb[@]}" | median)
  mid_r=$(printf '%s\n' "${tr[@]}" | median)
  peak_a=-
  peak_b=-
  if ((${#ma[@]})); then peak_a=$(($(printf '%s\n' "${ma[@]}" | sort -g | tail -1) / 1024))M; fi
  if ((${#mb[@]})); then peak_b=$(($(printf '%s\n' "${mb[@]}" | sort -g | tail -1) / 1024))M; fi
  results+=("$(printf '%-34s %10.4g %10.4g %8s %9s %9s' "$name" "$mid_a" "$mid_b" "$mid_r" \
    "$peak_a" "$peak_b")  ratios ${tr[*]}")
  echo "${results[-1]}"
}

nothing() { :; }
fresh_ours() { rm -rf "$work/ours" && mkdir -p "$work/ours"; }
fresh_theirs() { rm -f "$theirs" "$theirs-journal"; }
import_ours_one() { timed /dev/null "$vdbtool" import "$ours" "$csv" --songs --transaction-size "$songs"; }
import_ours_1000() { timed /dev/null "$vdbtool" import "$ours" "$csv" --songs --transaction-size 1000; }
import_ours_default() { timed /dev/null "$vdbtool" import "$ours" "$csv" --songs; }
import_theirs_one() { timed /dev/null sqlite3 "$theirs" "$schema" ".import --csv --skip 1 $csv songs"; }
import_theirs_1000() { timed /dev/null sqlite3 "$theirs" "$schema" ".read $work/import_1000.sql"; }
export_ours() { timed "$work/out_ours.csv" "$vdbtool" export "$ours" --key SNG:SONGSBYARTIST; }
export_theirs() {
  timed "$work/out_theirs.csv" sqlite3 -csv -header "$theirs" "SELECT artist, title, album, media,
    filenumber, releasedate, notes FROM songs ORDER BY artist COLLATE NOCASE, title COLLATE NOCASE"
}
rebuild_ours() { timed /dev/null "$helper" rebuild "$ours"; }
rebuild_theirs() { timed /dev/null sqlite3 "$theirs" REINDEX; }
stale_ours() {
  "$helper" stale "$ours" >/dev/null
}
stale_rebuild_ours() { timed /dev/null "$helper" rebuild "$ours"; }
pack_ours() { timed /dev/null "$helper" pack "$ours"; }
pack_theirs() { timed /dev/null sqlite3 "$theirs" VACUUM; }
small_file() {
  rm -rf "$work/durable" && mkdir -p "$work/durable"
  head -n 11 "$csv" >"$work/durable.csv"
  "$vdbtool" import "$work/durable/songs" "$work/durable.csv" --songs >/dev/null
}
durable_self() { "$helper" durable "$work/durable/songs" 200; }
pagesync_self() { "$helper" pagesync "$work/pages" 200; }

printf '%-34s %10s %10s %8s %9s %9s\n' workload "ours s" "SQLite s" ratio "ours RSS" "SQLite RSS"
pair "import, one transaction" fresh_ours import_ours_one fresh_theirs import_theirs_one
pair "import, transactions of 1000" fresh_ours import_ours_1000 fresh_theirs import_theirs_1000
pair "import, default vs one" fresh_ours import_ours_default fresh_theirs import_theirs_one
echo "files: ours $(du -b "$ours.VDB" | cut -f1) bytes, SQLite $(du -b "$theirs" | cut -f1) bytes"
pair "export in artist order" nothing export_ours nothing export_theirs
if ! cmp -s <(tail -n +2 "$work/out_ours.csv" | cut -d, -f1 | tr -d '"') \
  <(tail -n +2 "$work/out_theirs.csv" | cut -d, -f1 | tr -d '"'); then
  echo "note: the two exports list the artists in different orders"
fi
pair "rebuild of all keys vs REINDEX" nothing rebuild_ours nothing rebuild_theirs
pair "rebuild, every entry stale" stale_ours stale_rebuild_ours nothing rebuild_theirs
pair "pack vs VACUUM" nothing pack_ours nothing pack_theirs
pair "durable single add vs 4 page syncs" small_file durable_self nothing pagesync_self
