#!/usr/bin/env bash
# The whole tools against the sqlite3 command-line, process against process, on the same
# generated songs CSV (whole_songs.cpp says what the songs are like):
#
#   bench/whole/compare.sh [SONGS]      SONGS defaults to 100000; 1000000 for the large run
#
# Builds vdbtool and whole_songs (release, in build-bench/ or BUILD=DIR, JOBS=N parallel
# jobs, default 5), then runs each workload RUNS times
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
# Each line ends with the goal of its ratio. After them come the lines the ratios do not
# give: ours in transactions of 1000 against SQLite in one (the like of a user's default
# at 1M), our import time per song (to set against a run at another size), and the peak
# memory of our imports against its goal.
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
  cmake --build "$CANTARO_TOP/$build" -j "${JOBS:-5}" --target vdbtool whole_songs >/dev/null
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

# timed OUT CMD...: runs CMD with its output to OUT; sets secs and kib. A command that
# fails is noted in run_failed (the comparison goes on with the other workloads).
timed() {
  local out=$1
  shift
  if /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$out"; then
    read -r secs kib <"$work/time"
  else
    local status=$?
    run_failed="$(basename "$1") ${2:-} exited with status $status"
    read -r secs kib < <(tail -n 1 "$work/time")
  fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

results=()
# pair NAME GOAL PREP_OURS RUN_OURS PREP_THEIRS RUN_THEIRS: each a function name; RUN_* run
# through `timed`, or print their own seconds when the name ends in _self. Leaves either
# side's median seconds in mid_a and mid_b and our peak memory (KiB) in peak_kib_a.
pair() {
  local name=$1 goal=$2 prep_a=$3 run_a=$4 prep_b=$5 run_b=$6 i a b
  local -a ta=() tb=() tr=() ma=() mb=()
  run_failed=
  for ((i = 0; i < runs; i++)); do
    $prep_a
    if [[ $run_a == *_self ]]; then
      a=$($run_a) || run_failed="$run_a exited with status $?"
    else
      $run_a
      a=$secs
      ma+=("$kib")
    fi
    $prep_b
    if [[ $run_b == *_self ]]; then
      b=$($run_b) || run_failed="$run_b exited with status $?"
    else
      $run_b
      b=$secs
      mb+=("$kib")
    fi
    if [ -n "$run_failed" ]; then
      mid_a=0 mid_b=0 peak_kib_a=0
      results+=("$(printf '%-34s %s' "$name" "FAILED: $run_failed")")
      echo "${results[-1]}"
      return 0
    fi
    ta+=("$a")
    tb+=("$b")
    tr+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
  done
  local mid_r peak_a peak_b
  mid_a=$(printf '%s\n' "${ta[@]}" | median)
  mid_b=$(printf '%s\n' "${tb[@]}" | median)
  mid_r=$(printf '%s\n' "${tr[@]}" | median)
  peak_a=-
  peak_b=-
  peak_kib_a=0
  if ((${#ma[@]})); then
    peak_kib_a=$(printf '%s\n' "${ma[@]}" | sort -g | tail -1)
    peak_a=$((peak_kib_a / 1024))M
  fi
  if ((${#mb[@]})); then peak_b=$(($(printf '%s\n' "${mb[@]}" | sort -g | tail -1) / 1024))M; fi
  results+=("$(printf '%-34s %10.4g %10.4g %8s %9s %9s %8s' "$name" "$mid_a" "$mid_b" "$mid_r" \
    "$peak_a" "$peak_b" "$goal")  ratios ${tr[*]}")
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

printf '%-34s %10s %10s %8s %9s %9s %8s\n' workload "ours s" "SQLite s" ratio "ours RSS" "SQLite RSS" \
  goal
per_song() { awk -v s="$1" -v n="$songs" 'BEGIN { printf "%.2f", s / n * 1e6 }'; }
pair "import, one transaction" "<= 1.0" fresh_ours import_ours_one fresh_theirs import_theirs_one
one_ours=$mid_a one_theirs=$mid_b import_peak=$peak_kib_a
pair "import, transactions of 1000" "<= 1.0" fresh_ours import_ours_1000 fresh_theirs \
  import_theirs_1000
thousand_ours=$mid_a
if ((peak_kib_a > import_peak)); then import_peak=$peak_kib_a; fi
pair "import, default vs one" "<= 1.0" fresh_ours import_ours_default fresh_theirs \
  import_theirs_one
default_ours=$mid_a
if ((peak_kib_a > import_peak)); then import_peak=$peak_kib_a; fi
echo "files: ours $(du -b "$ours.VDB" | cut -f1) bytes, SQLite $(du -b "$theirs" | cut -f1) bytes"
pair "export in artist order" "<= 0.5" nothing export_ours nothing export_theirs
if ! cmp -s <(tail -n +2 "$work/out_ours.csv" | cut -d, -f1 | tr -d '"') \
  <(tail -n +2 "$work/out_theirs.csv" | cut -d, -f1 | tr -d '"'); then
  echo "note: the two exports list the artists in different orders"
fi
pair "rebuild of all keys vs REINDEX" "<= 1.0" nothing rebuild_ours nothing rebuild_theirs
pair "rebuild, every entry stale" "-" stale_ours stale_rebuild_ours nothing rebuild_theirs
pair "pack vs VACUUM" "<= 1.5" nothing pack_ours nothing pack_theirs
pair "durable single add vs 4 page syncs" "<= 1.1" small_file durable_self nothing pagesync_self
echo
printf '%-34s %10.4g %10.4g %8.3f %9s %9s %8s\n' "import, transactions of 1000 vs one" \
  "$thousand_ours" "$one_theirs" "$(awk -v a="$thousand_ours" -v b="$one_theirs" \
  'BEGIN { print (b > 0 ? a / b : 0) }')" - - "<= 1.0"
echo "our import per song: one transaction $(per_song "$one_ours") us," \
  "transactions of 1000 $(per_song "$thousand_ours") us, default $(per_song "$default_ours") us" \
  "(at 1M within 1.3 x of the same at 100k)"
echo "peak memory of our imports: $((import_peak / 1024)) MiB (goal at 1M: <= 64 MiB)"
