#!/bin/sh
# vdbtool import, export and check on a song file, run as users run them.
set -u
vdbtool="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'SNG:TITLE,SNG:ARTIST,SNG:RELEASEDATE,SNG:NOTES\r\nWaterloo,Abba,72020,"Eurovision, 1974"\r\nPeaches,Zappa,,\r\n"Army of ""Me""",Björk,4,x\r\n' > "$dir/in.csv"
"$vdbtool" import "$dir/songs" "$dir/in.csv" --songs --transaction-size 2 || fail "import"
"$vdbtool" check "$dir/songs" || fail "check after import"
"$vdbtool" export "$dir/songs" --key SNG:SONGSBYTITLE > "$dir/out.csv" || fail "export"
printf 'SNG:ARTIST,SNG:TITLE,SNG:ALBUM,SNG:MEDIA,SNG:FILENUMBER,SNG:RELEASEDATE,SNG:NOTES\r\nBjörk,"Army of ""Me""",,,,1801-01-01,x\r\nZappa,Peaches,,,,,\r\nAbba,Waterloo,,,,1998-03-05,"Eurovision, 1974"\r\n' > "$dir/expected.csv"
cmp "$dir/out.csv" "$dir/expected.csv" || fail "export differs"

# A bad row stops the import: the batch it is in is rolled back, earlier batches stay.
printf 'SNG:TITLE,SNG:MEDIA\r\na,m\r\nb,m\r\nc,m\r\nd,this media text is far too long\r\n' > "$dir/bad.csv"
out=$("$vdbtool" import "$dir/songs" "$dir/bad.csv" --transaction-size 2 2>&1) && fail "bad row accepted"
echo "$out" | grep -q "row 4" || fail "bad row not named: $out"
"$vdbtool" check "$dir/songs" || fail "check after bad import"
rows=$("$vdbtool" export "$dir/songs" | wc -l)
[ "$rows" -eq 6 ] || fail "expected header + 5 rows, got $rows lines"
# Without a transaction size a CSV that fits the memory is one transaction: a bad last row
# leaves nothing of it behind. Changes that outgrow a tiny memory wait in a temporary file;
# when they keep coming back from it (keys changed at random) the rows before go in
# transactions of their own.
out=$("$vdbtool" import "$dir/songs" "$dir/bad.csv" 2>&1) && fail "bad row accepted"
echo "$out" | grep -q "0 rows committed" || fail "rows committed before the bad row: $out"
rows=$("$vdbtool" export "$dir/songs" | wc -l)
[ "$rows" -eq 6 ] || fail "a refused CSV that fits left rows behind: $rows lines"
"$vdbtool" import "$dir/songs" "$dir/bad.csv" --memory 1 2>/dev/null && fail "--memory 1 accepted"
# A number option takes digits and nothing else: an empty text is not 0, spaces are not
# skipped, and a number too large is refused rather than cut.
for option in --transaction-size --memory; do
  for number in "" " 8" "8 " "1e3" "99999999999999999999"; do
    status=$("$vdbtool" import "$dir/songs" "$dir/in.csv" $option "$number" 2>/dev/null; echo $?)
    [ "$status" -eq 2 ] || fail "$option '$number' is not a usage error: $status"
  done
done
printf 'SNG:TITLE,SNG:MEDIA,SNG:NOTES\r\n' > "$dir/many.csv"
awk 'BEGIN { for (i = 0; i < 3000; i++) {
  printf "title %d of a song,media %d,", (i * 7919) % 3000, i % 7
  for (k = 0; k < 40; k++) printf "note %d ", (i + k) % 97
  printf "\r\n" } }' >> "$dir/many.csv"
"$vdbtool" import "$dir/small" "$dir/many.csv" --songs --memory 4 > /dev/null ||
  fail "an import larger than its memory failed"
"$vdbtool" check "$dir/small" > /dev/null || fail "check after an import larger than its memory"
[ "$("$vdbtool" export "$dir/small" --key SNG:SONGSBYTITLE | wc -l)" -eq 3001 ] ||
  fail "an import larger than its memory lost rows"
"$vdbtool" export "$dir/small" --key SNG:SONGSBYTITLE | sed -n 2p | grep -q '^,title 0 of a song,' ||
  fail "the rows are not in title order: $("$vdbtool" export "$dir/small" --key SNG:SONGSBYTITLE | sed -n 2p)"
printf 'bad,this media text is far too long,\r\n' >> "$dir/many.csv"
out=$("$vdbtool" import "$dir/small" "$dir/many.csv" --memory 4 2>&1) && fail "bad row accepted"
committed=$(echo "$out" | sed -n 's/.*; \([0-9]*\) rows committed.*/\1/p')
[ "${committed:-0}" -gt 0 ] && [ "$committed" -lt 3000 ] ||
  fail "a small memory did not commit part of the rows: $out"
"$vdbtool" check "$dir/small" > /dev/null || fail "check after an import in parts"
[ "$("$vdbtool" export "$dir/small" | wc -l)" -eq $((3001 + committed)) ] ||
  fail "an import in parts did not keep exactly its committed rows"
printf 'SNG:TITLE\r\nx\r\n' > "$dir/short.csv"
printf 'SNG:TITLE,SNG:RELEASEDATE\r\nx,12y\r\n' > "$dir/nan.csv"
"$vdbtool" import "$dir/songs" "$dir/nan.csv" 2>/dev/null && fail "a number that does not read was accepted"

# A header the song table cannot place is refused before a file is made for it.
printf 'ARTIST,LYRICS\r\nAbba,Waterloo\r\n' > "$dir/unprefixed.csv"
out=$("$vdbtool" import "$dir/fresh" "$dir/unprefixed.csv" --songs 2>&1) &&
  fail "unknown column accepted"
echo "$out" | grep -q "no column LYRICS" || fail "unknown column not named: $out"
[ ! -e "$dir/fresh.VDB" ] || fail "a refused import left a file behind"
"$vdbtool" import "$dir/songs\\!EXTRA" "$dir/unprefixed.csv" --songs > /dev/null 2>&1 &&
  fail "unknown column accepted for a new table"
"$vdbtool" info "$dir/songs" | grep -q EXTRA && fail "a refused import left its table behind"
"$vdbtool" check "$dir/songs" > /dev/null || fail "check after a refused import"

# A damaged file is reported, not trusted.
cp "$dir/songs.VDB" "$dir/damaged.VDB"
printf '\377\377\377\377' | dd of="$dir/damaged.VDB" bs=1 seek=600 conv=notrunc 2>/dev/null
"$vdbtool" check "$dir/damaged" > /dev/null 2>&1 && fail "damage not found"
# Not a VDB file at all: a clear error, no crash.
head -c 3000 /dev/urandom > "$dir/garbage.VDB"
"$vdbtool" check "$dir/garbage" > /dev/null 2>&1; [ $? -eq 1 ] || fail "garbage not reported by check"
"$vdbtool" export "$dir/garbage" > /dev/null 2>&1; [ $? -eq 1 ] || fail "garbage not refused by export"
echo "ok"
