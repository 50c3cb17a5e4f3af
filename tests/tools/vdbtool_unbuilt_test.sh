#!/bin/sh
# vdbtool on a song file whose keys wait for a build (made by the program given second):
# check names the repair, an export by key is refused, a physical one reads every song,
# rebuild completes the keys and the file is sound afterwards. Then a file whose data
# counter is wrong.
set -u
vdbtool="$1"
maker="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$dir" || exit 1
"$maker" || fail "the song file could not be made"
out=$("$vdbtool" --quiet check krd 2>&1) && fail "check called the file sound"
echo "$out" | grep -q "build of key SNG:SONGSBYARTIST is unfinished" || fail "check: $out"
echo "$out" | grep -q "vdbtool rebuild krd" || fail "check does not name the repair: $out"
out=$("$vdbtool" --quiet export krd --key SNG:SONGSBYARTIST 2>&1) && fail "an export through an unfinished key"
echo "$out" | grep -q "error 46" || fail "export by key: $out"
[ "$("$vdbtool" --quiet export krd | wc -l)" -eq 4 ] || fail "the physical export did not read the three songs"
out=$("$vdbtool" --quiet rebuild krd 2>&1) || fail "rebuild: $out"
echo "$out" | grep -q "^rebuilt 4 keys of 1 table from 3 records: [1-9][0-9]* problems repaired" || fail "rebuild: $out"
"$vdbtool" --quiet check krd > /dev/null || fail "the rebuilt file is not sound"
"$vdbtool" --quiet export krd --key SNG:SONGSBYARTIST | cut -d, -f1 | tr '\n' ' ' |
  grep -q "SNG:ARTIST Abba Björk Ärzte" || fail "the rebuilt key is not in OEM order"

# A data counter that says more songs than the file holds: the walk of an export meets
# fewer records, and the export says the file is damaged, through a view too.
rm -f krd.VDB
"$maker" miscounted || fail "the miscounted song file could not be made"
out=$("$vdbtool" --quiet export krd 2>&1) && fail "an export that met 3 of 8 counted records succeeded"
echo "$out" | grep -q "the table counts 8 records, the export met 3: the file is damaged" || fail "export: $out"
out=$("$vdbtool" --quiet export krd --filter "SNG:ARTIST <> ''" 2>&1) &&
  fail "a filtered export that met 3 of 8 counted records succeeded"
echo "$out" | grep -q "the file is damaged" || fail "filtered export: $out"
out=$("$vdbtool" --quiet check krd 2>&1) && fail "check called the miscounted file sound"
echo "$out" | grep -q "data counter says 8" || fail "check: $out"
"$vdbtool" --quiet rebuild krd > /dev/null || fail "rebuild of the miscounted file"
"$vdbtool" --quiet export krd --filter "SNG:ARTIST <> ''" > /dev/null || fail "export after the rebuild"
echo "ok"
