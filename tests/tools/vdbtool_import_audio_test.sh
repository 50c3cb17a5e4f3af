#!/bin/bash
# vdbtool import-audio as users run it, on a music folder of every format written by
# make_audio_samples: a dry run writes nothing, the import adds each song once and lists
# every skipped file with its reason, the file stays sound, a second import adds nothing,
# and bad arguments are refused. Usage: vdbtool_import_audio_test.sh VDBTOOL MAKE_AUDIO_SAMPLES
set -o pipefail
tool="$1"
samples="$2"
work=$(mktemp -d /tmp/cantaro_import_audio_XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# run EXIT_CODE EXPECTED_LINE ARGUMENTS...: the line printed and the exit code.
run() {
  local want_code="$1" want="$2"
  shift 2
  got="$("$tool" "$@" 2>"$work/stderr")"
  local code=$?
  [[ "$code" == "$want_code" && "$got" == "$want" ]] ||
    fail "vdbtool $* -> [$got] (exit $code), expected [$want] (exit $want_code); stderr: $(cat "$work/stderr")"
}

mkdir "$work/music"
"$samples" "$work/music" || { echo "FAIL: make_audio_samples"; exit 1; }
songs="$work/songs.VDB"

run 1 "" import-audio "$songs" "$work/music"
grep -q "holds no song file (use --songs to create it)" "$work/stderr" || fail "no hint at --songs: $(cat "$work/stderr")"
run 0 "7 would be added, 1 skipped as present, 3 skipped as unreadable, 2 skipped for their characters, 1 clipped" \
  import-audio "$songs" "$work/music" --songs --dry-run
[ ! -e "$songs" ] || fail "the dry run created the song file"

# A character the song file's OEM set lacks refuses the file as it refuses a CSV row,
# naming the field and the character.
run 0 "7 added, 1 skipped as present, 3 skipped as unreadable, 2 skipped for their characters, 1 clipped" \
  import-audio "$songs" "$work/music" --songs
for line in "skipped $work/music/bad/damaged.flac: not a valid FLAC file" \
            "skipped $work/music/Sigur Rós/Takk/01 Glósóli.flac: the album, character 5: U+2026 \"…\" is not in the file's OEM character set (--replace stores \"?\" instead)" \
            "skipped $work/music/Hjaltalín/Hjartað.opus: the title, character 7: U+00F0 \"ð\" is not in the file's OEM character set (--replace stores \"?\" instead)" \
            "skipped $work/music/bad/fake.mp3: not a valid MP3 file" \
            "skipped $work/music/bad/notes.txt: not an audio file"; do
  grep -qxF "vdbtool import-audio: $line" "$work/stderr" || fail "stderr does not say \"$line\": $(cat "$work/stderr")"
done
[ "$(wc -l <"$work/stderr")" -eq 5 ] || fail "stderr holds more than the five skipped files: $(cat "$work/stderr")"
"$tool" export "$songs" | grep -q "Takk" && fail "the refused song was stored"
run 0 "2 added, 8 skipped as present, 3 skipped as unreadable, 0 clipped" \
  import-audio "$songs" "$work/music" --replace
grep -q $'\r' "$work/stderr" && fail "progress was written to a standard error that is not a terminal"

"$tool" check "$songs" >"$work/check" 2>&1 || fail "the imported file is not sound: $(cat "$work/check")"
"$tool" export "$songs" --key SNG:SONGSBYTITLE | tr -d '\r' >"$work/songs.csv" || fail "export failed"
# One row per song, each with media Other; the release dates of whole dates only.
[ "$(grep -c ',Other,,' "$work/songs.csv")" -eq 9 ] || fail "the export holds not nine songs: $(cat "$work/songs.csv")"
grep -q '^Motörhead,Ace of Spades,Ace of Spades,Other,,1980-11-08,"File: ' "$work/songs.csv" ||
  fail "Ace of Spades lacks its release date: $(cat "$work/songs.csv")"
grep -q ',Da Da Da,Trio,Other,,,"File: '"$work"'/music/old/Alt.mp3$' "$work/songs.csv" ||
  fail "the ID3v1 song is not as expected: $(cat "$work/songs.csv")"
grep -qx 'Date: 1982"' "$work/songs.csv" || fail "the year alone is not in the notes"
grep -q '^Sigur Rós,Glósóli,Takk?,Other,,2005-09-12,' "$work/songs.csv" ||
  fail "the accented FLAC song does not export as tagged: $(cat "$work/songs.csv")"
grep -qx 'Format: MP4, 0:01"' "$work/songs.csv" || fail "the MP4 file's format and time are not in the notes"

run 0 "0 added, 10 skipped as present, 3 skipped as unreadable, 0 clipped" \
  import-audio "$songs" "$work/music"
run 0 "0 would be added, 10 skipped as present, 3 skipped as unreadable, 0 clipped" \
  import-audio "$songs" "$work/music/old" "$work/music" --dry-run

# Paths are used as the shell gives them, whatever characters they hold: a song file, a CSV,
# an export and a music folder under a folder whose name ANSI cannot write.
far="$work/Музыка"
mkdir "$far"
printf 'Artist,Title\nBjörk,Jóga\n' >"$far/песни.csv"
run 0 "1 rows imported" import "$far/Песни" "$far/песни.csv" --songs
[ -f "$far/Песни.VDB" ] || fail "the song file is not named as given: $(ls "$far")"
run 0 "" export "$far/Песни" --output "$far/выход.csv"
grep -q '^Björk,Jóga,' "$far/выход.csv" || fail "the export is not named as given: $(ls "$far")"
mkdir "$far/old" && cp "$work/music/old/Alt.mp3" "$far/old/"
# The folder's name is part of the song's notes, where the file's set cannot hold it.
run 0 "0 added, 0 skipped as present, 0 skipped as unreadable, 1 skipped for their characters, 0 clipped" \
  import-audio "$far/Песни" "$far/old"
grep -qF "skipped $far/old/Alt.mp3: the file's path, character" "$work/stderr" ||
  fail "the refused path is not listed: $(cat "$work/stderr")"
run 0 "1 added, 0 skipped as present, 0 skipped as unreadable, 0 clipped" \
  import-audio "$far/Песни" "$far/old" --replace
"$tool" export "$far/Песни" | grep -q ',Da Da Da,Trio,' || fail "the song from the far folder is missing"

# A 0-byte song file (what a failed create leaves) is no VDB file, with or without --songs.
: >"$work/empty.VDB"
for create in "" --songs; do
  run 1 "" import-audio "$work/empty" "$work/music/old" $create
  grep -q "error 36, Invalid Data File" "$work/stderr" || fail "the empty file is not refused: $(cat "$work/stderr")"
  [ ! -s "$work/empty.VDB" ] || fail "import-audio $create wrote into a 0-byte file"
done

# A folder that does not exist is one skipped entry, not a failure.
run 0 "0 added, 0 skipped as present, 1 skipped as unreadable, 0 clipped" \
  import-audio "$songs" "$work/none"
grep -qF "skipped $work/none: cannot be read: No such file or directory" "$work/stderr" ||
  fail "the missing folder is not listed: $(cat "$work/stderr")"
run 2 "" import-audio "$songs" --songs
run 2 "" import-audio "$songs" "$work/music" --songz

[ "$failures" -eq 0 ] && echo "PASSED" || exit 1
