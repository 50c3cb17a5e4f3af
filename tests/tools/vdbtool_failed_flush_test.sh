#!/bin/bash
# vdbtool import with one flush failing (EIO, then ENOSPC) at every position: an import
# that reports success has every row, one that fails says so with the system error and
# keeps whole transactions only, and the file stays sound.
# Usage: vdbtool_failed_flush_test.sh PATH_TO_VDBTOOL PATH_TO_PRELOAD_LIBRARY
set -u
tool="$1"
shim="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
tried=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf 'SNG:ARTIST,SNG:TITLE,SNG:ALBUM\r\nABBA,Waterloo,First\r\n' > "$dir/first.csv"
{
  printf 'SNG:ARTIST,SNG:TITLE,SNG:ALBUM\r\n'
  for i in $(seq 1 30); do printf '\xc3\x84rzte %d,Bj\xc3\xb6rk %d,Sigur R\xc3\xb3s\r\n' "$i" "$i"; done
} > "$dir/in.csv"

# The sanitizer runtime need not come first: the shim only wraps two calls.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
for errno_name in EIO ENOSPC; do
  want_code=329
  [ "$errno_name" = ENOSPC ] && want_code=339
  done_runs=0
  for n in $(seq 1 80); do
    # The file exists with one song (how a file is created is not tried here).
    rm -f "$dir/songs.VDB"
    "$tool" import "$dir/songs" "$dir/first.csv" --songs > /dev/null 2>&1 || fail "the first song"
    if [ "$errno_name" = ENOSPC ]; then
      out=$(LD_PRELOAD="$shim" CANTARO_FAIL_FLUSH_AT=$n CANTARO_FAIL_FLUSH_ENOSPC=1 \
            "$tool" import "$dir/songs" "$dir/in.csv" --songs --transaction-size 10 2>&1)
    else
      out=$(LD_PRELOAD="$shim" CANTARO_FAIL_FLUSH_AT=$n \
            "$tool" import "$dir/songs" "$dir/in.csv" --songs --transaction-size 10 2>&1)
    fi
    code=$?
    tried=$((tried + 1))
    "$tool" check "$dir/songs" > /dev/null 2>&1 || fail "$errno_name at $n: check finds damage"
    rows=$(( $("$tool" export "$dir/songs" 2>/dev/null | wc -l) - 2 ))
    if [ $code -eq 0 ]; then
      [ "$rows" -eq 30 ] || fail "$errno_name at $n: import reported done with $rows rows"
    else
      case "$out" in *"$want_code"*) ;; *) fail "$errno_name at $n: [$out] names no error $want_code" ;; esac
      [ $((rows % 10)) -eq 0 ] || fail "$errno_name at $n: $rows rows, not whole transactions"
    fi
    # Past the last flush the imports succeed: three in a row end the positions.
    if [ $code -eq 0 ]; then done_runs=$((done_runs + 1)); else done_runs=0; fi
    [ $done_runs -ge 3 ] && break
  done
done
[ $failures -eq 0 ] && echo "every flush position passed ($tried imports)"
exit $((failures > 0))
