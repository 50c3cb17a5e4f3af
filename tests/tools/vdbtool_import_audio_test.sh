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
run 0 "9 would be added, 1 skipped as present, 3 skipped as unreadable, 1 clipped" \
  import-audio "$songs" "$work/music" --songs --dry-run
[ ! -e "$songs" ] || fail "the dry run created the song file"

run 0 "9 added, 1 skipped as present, 3 skipped as unreadable, 1 clipped" \
  import-audio "$songs" "$work/music" --songs
for line in "skipped $work/music/bad/damaged.flac: not a valid FLAC file" \
            "skipped $work/music/bad/fake.mp3: not a valid MP3 file" \
            "skipped $work/music/bad/notes.txt: not an audio file"; do
  grep -qxF "vdbtool import-audio: $line" "$work/stderr" || fail "stderr does not say \"$line\": $(cat "$work/stderr")"
done
[ "$(wc -l <"$work/stderr")" -eq 3 ] || fail "stderr holds more than the three skipped files: $(cat "$work/stderr")"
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
grep -q '^Sigur Rós,Glósóli,Takk_,Other,,2005-09-12,' "$work/songs.csv" ||
  fail "the accented FLAC song does not export as tagged: $(cat "$work/songs.csv")"
grep -qx 'Format: MP4, 0:01"' "$work/songs.csv" || fail "the MP4 file's format and time are not in the notes"

run 0 "0 added, 10 skipped as present, 3 skipped as unreadable, 0 clipped" \
  import-audio "$songs" "$work/music"
run 0 "0 would be added, 10 skipped as present, 3 skipped as unreadable, 0 clipped" \
  import-audio "$songs" "$work/music/old" "$work/music" --dry-run

# A folder that does not exist is one skipped entry, not a failure.
run 0 "0 added, 0 skipped as present, 1 skipped as unreadable, 0 clipped" \
  import-audio "$songs" "$work/none"
grep -qF "skipped $work/none: cannot be read: No such file or directory" "$work/stderr" ||
  fail "the missing folder is not listed: $(cat "$work/stderr")"
run 2 "" import-audio "$songs" --songs
run 2 "" import-audio "$songs" "$work/music" --songz

[ "$failures" -eq 0 ] && echo "PASSED" || exit 1
