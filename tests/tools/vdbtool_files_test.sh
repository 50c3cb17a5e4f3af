#!/bin/sh
# vdbtool on what users hand it: CSVs with bad text and bad form, dates out of range,
# output that cannot be written, damaged files, keys built under the wrong character set;
# and its help and exit codes (0 done, 1 data or file error, 2 usage).
set -u
vdbtool="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
v() { "$vdbtool" --quiet "$@"; }
# expect CODE DESCRIPTION COMMAND...: the command ends with CODE; its messages in $out.
expect() {
  code=$1 what=$2
  shift 2
  out=$("$@" 2>&1)
  got=$?
  [ "$got" -eq "$code" ] || fail "$what: exit $got, not $code: $out"
}

# --- Help and usage ---------------------------------------------------------------------
expect 0 "--help" v --help
echo "$out" | grep -q "rebuild" || fail "--help lists no rebuild"
echo "$out" | grep -q "Exit codes: 0 done, 1" || fail "--help gives no exit codes"
expect 0 "export --help" v export --help
echo "$out" | grep -q -- "--dates iso|day" || fail "export --help names no --dates"
expect 2 "no command" v
expect 2 "an unknown command" v frobnicate
expect 2 "an unknown option" v export "$dir/x" --colour

# --- Text that cannot be stored as given is refused, with row, column and character -----
printf 'Artist,Title\r\nAbba,Waterloo\r\n' > "$dir/ok.csv"
v import "$dir/songs" "$dir/ok.csv" --songs > /dev/null || fail "a plain import"
for bad in 'stray \377 byte' 'overlong \300\201' 'surrogate \355\240\200' 'cut short \303' \
           'NUL \000 inside' 'outside the OEM set \305\240'; do
  printf "Artist,Title\r\nAbba,Waterloo\r\nBeatles,$bad\r\n" > "$dir/bad.csv"
  expect 1 "text with $bad" v import "$dir/songs" "$dir/bad.csv"
  echo "$out" | grep -q "row 2: column SNG:TITLE: character" || fail "$bad: not located: $out"
done
# The message shows the character itself, in UTF-8 as given (not converted twice).
echo "$out" | grep -qF 'U+0160 "Š" is not in' || fail "the character outside the set is not named: $out"
# A CSV a spreadsheet saved in Windows-1252 is named as such.
printf 'Artist,Title\r\nBj\366rk,J\363ga\r\n' > "$dir/w1252.csv"
expect 1 "a Windows-1252 CSV" v import "$dir/songs" "$dir/w1252.csv"
echo "$out" | grep -qF "the CSV must be UTF-8" || fail "the Windows-1252 CSV is not named: $out"
v import "$dir/songs" "$dir/bad.csv" --replace > /dev/null || fail "--replace refused"
# Decomposed text (a letter, then its combining accent) is the letter it spells: "Björk"
# and "Šárka" as some systems write them; an accent the set cannot join stays refused.
printf 'Artist,Title\r\nBjo\314\210rk,S\314\214a\314\201rka\r\n' > "$dir/nfd.csv"
v import "$dir/nfd" "$dir/nfd.csv" --songs --ansi > /dev/null || fail "decomposed text refused"
v export "$dir/nfd" --ansi | grep -q '^Björk,Šárka,' || fail "decomposed text not composed: $(v export "$dir/nfd" --ansi)"
printf 'Artist,Title\r\nq\314\210,x\r\n' > "$dir/nfd.csv"
expect 1 "an accent no letter of the set takes" v import "$dir/nfd" "$dir/nfd.csv" --ansi
echo "$out" | grep -q "character 2: U+0308" || fail "the unjoinable accent: $out"
v export "$dir/songs" | grep -q "^Beatles,outside the OEM set ?,," || fail "--replace stored no ?"

# --- Strict where malformed, tolerant where usual ---------------------------------------
printf 'Title,Artist\r\n"Help"!,Beatles\r\n' > "$dir/quote.csv"
expect 1 "text after a closing quote" v import "$dir/songs" "$dir/quote.csv"
printf 'Title,SNG:TITLE\r\nA,B\r\n' > "$dir/twice.csv"
expect 1 "a column named twice" v import "$dir/songs" "$dir/twice.csv"
echo "$out" | grep -q "names SNG:TITLE twice" || fail "the duplicate column is not named: $out"
printf 'Title\r\nA\r\n\r\nB\r\n' > "$dir/gap.csv"
expect 1 "an empty line between rows" v import "$dir/songs" "$dir/gap.csv"
printf '\357\273\277title,ARTIST,File Number,Release Date,Notes\r\nJóga,Björk,F7,09/22/1997,"one, two"\r\nFix You,Coldplay,F8,2005-06-06,\r\n\r\n\r\n' > "$dir/usual.csv"
expect 0 "a byte-order mark, labels of the form, trailing empty lines" v import "$dir/songs" "$dir/usual.csv"
v export "$dir/songs" --key SNG:SONGSBYTITLE > "$dir/out.csv" || fail "export"
grep -q '^Björk,Jóga,,,F7,1997-09-22,"one, two"' "$dir/out.csv" || fail "the row did not come back: $(cat "$dir/out.csv")"
v export "$dir/songs" --key SNG:SONGSBYTITLE --dates day | grep -q '^Björk,Jóga,,,F7,71856,' ||
  fail "--dates day"
# --output naming the file exported (by its name or through a link) is refused, and the
# catalogue stays.
ln -s "$dir/songs.VDB" "$dir/link.csv"
for same in "$dir/songs.VDB" "$dir/link.csv"; do
  expect 2 "--output $same" v export "$dir/songs" --output "$same"
  echo "$out" | grep -q "is the file being exported" || fail "--output $same: $out"
done
v check "$dir/songs" > /dev/null || fail "the catalogue did not survive an export over itself"

printf 'Artist,Title,\r\nA,B,\r\n' > "$dir/trailing.csv"
expect 1 "a header ending in a comma" v import "$dir/songs" "$dir/trailing.csv"
echo "$out" | grep -q "the header's column 3 is empty" || fail "the empty header column: $out"
expect 1 "a folder as the CSV" v import "$dir/songs" "$dir"
echo "$out" | grep -q "cannot read $dir: Is a directory" || fail "a folder as the CSV: $out"

# A file that is no CSV (one huge line, an unclosed quote at its start, endless commas) is
# refused when a field or a row outgrows any record, not read whole into memory.
{ printf 'Artist,Notes\nA,'; head -c 3000000 /dev/zero | tr '\0' x; printf '\n'; } > "$dir/huge.csv"
{ printf 'Artist,Title\n"'; head -c 3000000 /dev/zero | tr '\0' y; } > "$dir/unclosed.csv"
{ printf 'Artist,Title\n'; head -c 70000 /dev/zero | tr '\0' ,; printf '\n'; } > "$dir/commas.csv"
for bad in huge:"a field longer than 1048576 bytes" unclosed:"a field longer than 1048576 bytes" \
           commas:"more than 65536 fields in a row"; do
  expect 1 "${bad%%:*}.csv" v import "$dir/songs" "$dir/${bad%%:*}.csv"
  echo "$out" | grep -qF "row 1: ${bad#*:}" || fail "${bad%%:*}.csv: $out"
done

# --- Release dates the date functions cannot represent are refused ----------------------
for date in -1 3 109212 1800-12-31 2100-01-01 1999-02-29 13/01/2000 1999-1-5; do
  printf 'Title,Release Date\r\nX,%s\r\n' "$date" > "$dir/date.csv"
  expect 1 "the release date $date" v import "$dir/songs" "$dir/date.csv"
  echo "$out" | grep -q "is not a release date" || fail "$date: $out"
done

# --- Output that cannot be written is an error -----------------------------------------
for command in export info dump; do
  expect 1 "$command to a full disk" sh -c "\"$vdbtool\" $command \"$dir/songs\" > /dev/full"
  echo "$out" | grep -q "No space left" || fail "$command: $out"
done
# A device named as the output is written in place, never renamed over: the full disk is
# reported and /dev/full is still the device afterwards.
expect 1 "export --output to a full device" v export "$dir/songs" --output /dev/full
echo "$out" | grep -q "No space left" || fail "export --output /dev/full: $out"
[ -c /dev/full ] || fail "export --output /dev/full replaced the device with a file"
mkfifo "$dir/pipe"
cat "$dir/pipe" > "$dir/from_pipe.csv" &
v export "$dir/songs" --output "$dir/pipe" || fail "export --output to a pipe"
wait
[ -p "$dir/pipe" ] || fail "export --output replaced the pipe with a file"
head -1 "$dir/from_pipe.csv" | grep -q "^SNG:ARTIST," || fail "--output to a pipe wrote no CSV"
echo "the old export" > "$dir/kept.csv"
expect 1 "export --output into a folder that is missing" v export "$dir/songs" --output "$dir/none/x.csv"
v export "$dir/songs" --output "$dir/kept.csv" || fail "export --output"
head -1 "$dir/kept.csv" | grep -q "^SNG:ARTIST," || fail "--output wrote no CSV"
ls -a "$dir" | grep -q '^\.kept' && fail "--output left its temporary file behind"

# --- Damaged files ---------------------------------------------------------------------
awk 'BEGIN { print "Artist,Title,Album"; for (i = 0; i < 3000; i++) printf "Artist %d,Title %d,Album %d\n", i, i * 7, i % 13 }' > "$dir/many.csv"
# In transactions of 1000, as the damage offsets below were chosen on that layout.
v import "$dir/many" "$dir/many.csv" --songs --transaction-size 1000 > /dev/null || fail "import of 3000 songs"
v check "$dir/many" > /dev/null || fail "check of a sound file"
v export "$dir/many" --output "$dir/many.out.csv" || fail "export of a sound file"
v export "$dir/many" --filter "SNG:ALBUM <> 'Album 3'" --output "$dir/many.view.csv" || fail "a filtered export of a sound file"
# Bytes damaged at several places: check finds each; an export either says the file is
# damaged (exit 1, an older output file left as it was) or, when the damage lies outside
# the records it reads, gives every record exactly as the sound file does.
size=$(wc -c < "$dir/many.VDB")
refused=0 view_refused=0
for at in 1 2 3 4 5 6 7 8 9; do
  cp "$dir/many.VDB" "$dir/flipped.VDB"
  printf '\125\252\125\252' | dd of="$dir/flipped.VDB" bs=1 seek=$((size * at / 10)) conv=notrunc 2>/dev/null
  expect 1 "check of a file damaged at $at/10" v check "$dir/flipped"
  echo "the old export" > "$dir/flipped.csv"
  out=$(v export "$dir/flipped" --output "$dir/flipped.csv" 2>&1)
  if [ $? -eq 0 ]; then
    cmp -s "$dir/flipped.csv" "$dir/many.out.csv" || fail "a damaged file ($at/10) exported other records with success"
  else
    refused=$((refused + 1))
    echo "$out" | grep -q "damaged" || fail "the export does not say the file is damaged: $out"
    [ "$(cat "$dir/flipped.csv")" = "the old export" ] || fail "a failed export replaced the output file"
  fi
  out=$(v export "$dir/flipped" --filter "SNG:ALBUM <> 'Album 3'" --output "$dir/flipped.csv" 2>&1)
  if [ $? -eq 0 ]; then
    cmp -s "$dir/flipped.csv" "$dir/many.view.csv" || fail "a damaged file ($at/10) exported other records through a view with success"
  else
    view_refused=$((view_refused + 1))
  fi
done
[ "$view_refused" -gt 0 ] || fail "no damaged file was refused by a filtered export"
[ "$refused" -gt 0 ] || fail "no damaged file was refused by export"
cp "$dir/songs.VDB" "$dir/own.VDB"
printf '\001' | dd of="$dir/own.VDB" bs=1 seek=0 conv=notrunc 2>/dev/null
expect 1 "check of a wrong own-position field" v check "$dir/own"
echo "$out" | grep -q "own position" || fail "the own position is not named: $out"
: > "$dir/empty.VDB"
for command in check info dump export rebuild pack; do
  expect 1 "$command of a 0-byte file" v $command "$dir/empty"
done
expect 1 "an import into a 0-byte file" v import "$dir/empty" "$dir/ok.csv" --songs
[ -s "$dir/empty.VDB" ] && fail "a 0-byte file was made into a VDB file by reading it"
printf 'Title\r\n"open\r\n' > "$dir/open.csv"
expect 1 "an import whose first row is refused" v import "$dir/fresh" "$dir/open.csv" --songs
[ -e "$dir/fresh.VDB" ] && fail "a refused import left a file behind"

# --- Keys built under another character set, found and repaired -------------------------
printf 'Artist,Title\r\nÄrzte,Männer\r\nSigur Rós,Hoppípolla\r\n' > "$dir/accents.csv"
v --ansi import "$dir/wrong" "$dir/accents.csv" --songs > /dev/null || fail "import under --ansi"
expect 1 "check of keys collated as ANSI" v check "$dir/wrong"
echo "$out" | grep -q "vdbtool rebuild" || fail "check does not name the repair: $out"
expect 0 "rebuild" v rebuild "$dir/wrong"
echo "$out" | grep -q "problems repaired" || fail "rebuild does not say what it repaired: $out"
v check "$dir/wrong" > /dev/null || fail "the rebuilt file is not sound"
# Its texts were stored as ANSI: read them so, and import them again as the program has them.
v --ansi export "$dir/wrong" --output "$dir/rescued.csv" || fail "export under --ansi"
grep -q "^Ärzte,Männer," "$dir/rescued.csv" || fail "--ansi did not read the texts as stored"
expect 0 "pack" v pack "$dir/wrong"
echo "$out" | grep -q "^packed 1 table" || fail "pack: $out"

# --- Keys follow the collation of the environment file ------------------------------------
printf 'ORVCOLSEQ=zyxwvutsrqponmlkjihgfedcba\r\n' > "$dir/reverse.ENV"
printf 'Artist,Title\r\nAbba,Waterloo\r\nZappa,Peaches\r\nMadness,Baggy\r\n' > "$dir/abc.csv"
v --env "$dir/reverse.ENV" import "$dir/reverse" "$dir/abc.csv" --songs > /dev/null || fail "import under --env"
v --env "$dir/reverse.ENV" export "$dir/reverse" --key SNG:SONGSBYARTIST | cut -d, -f1 | tr '\r\n' '  ' |
  grep -q "SNG:ARTIST Zappa Madness Abba" || fail "the key does not follow the environment's order"
v --env "$dir/reverse.ENV" check "$dir/reverse" > /dev/null || fail "check under the file's own collation"
expect 1 "check under another collation" v check "$dir/reverse"
echo "$out" | grep -q "another character set or collation" || fail "$out"
expect 1 "an environment file that is missing" v --env "$dir/none.ENV" check "$dir/reverse"
echo "ok"
