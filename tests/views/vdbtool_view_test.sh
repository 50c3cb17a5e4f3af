#!/bin/sh
# vdbtool export through a view: --filter and --order, and texts that do not compile.
set -u
vdbtool="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'SNG:TITLE,SNG:ARTIST,SNG:MEDIA,SNG:RELEASEDATE\r\nOne,Abba,CD,70000\r\nTwo,Zappa,LP,71000\r\nThree,Björk,CD,72000\r\nFour,Abba,CD,69000\r\n' > "$dir/in.csv"
"$vdbtool" import "$dir/songs" "$dir/in.csv" --songs || fail "import"
"$vdbtool" export "$dir/songs" --filter "SNG:MEDIA = 'CD'" --order "-SNG:RELEASEDATE" --dates day > "$dir/out.csv" || fail "export"
printf 'SNG:ARTIST,SNG:TITLE,SNG:ALBUM,SNG:MEDIA,SNG:FILENUMBER,SNG:RELEASEDATE,SNG:NOTES\r\nBjörk,Three,,CD,,72000,\r\nAbba,One,,CD,,70000,\r\nAbba,Four,,CD,,69000,\r\n' > "$dir/expected.csv"
cmp "$dir/out.csv" "$dir/expected.csv" || fail "filtered and ordered export differs"
# A filter on its own reads in the order of the key given.
"$vdbtool" export "$dir/songs" --key SNG:SONGSBYTITLE --filter "SNG:ARTIST = 'Abba'" --dates day > "$dir/out2.csv" || fail "export by key"
printf 'SNG:ARTIST,SNG:TITLE,SNG:ALBUM,SNG:MEDIA,SNG:FILENUMBER,SNG:RELEASEDATE,SNG:NOTES\r\nAbba,Four,,CD,,69000,\r\nAbba,One,,CD,,70000,\r\n' > "$dir/expected2.csv"
cmp "$dir/out2.csv" "$dir/expected2.csv" || fail "filtered export by key differs"
"$vdbtool" export "$dir/songs" --filter "SNG:MEDIA = " > /dev/null 2>&1 && fail "a filter that does not compile was accepted"
"$vdbtool" export "$dir/songs" --order "SNG:NOBODY" > /dev/null 2>&1 && fail "an order naming no field was accepted"
echo "ok"
