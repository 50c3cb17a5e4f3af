#!/bin/bash
# Runs vdbtool's value commands and compares each printed line exactly (trailing blanks
# included) and each exit code. Usage: vdbtool_values_test.sh PATH_TO_VDBTOOL
tool="$1"
failures=0

# check EXIT_CODE EXPECTED_LINE ARGUMENTS...
check() {
  local want_code="$1" want="$2"
  shift 2
  local got code
  got="$("$tool" "$@" 2>/dev/null)"
  code=$?
  if [[ "$code" != "$want_code" || "$got" != "$want" ]]; then
    echo "FAIL: vdbtool $* -> [$got] (exit $code), expected [$want] (exit $want_code)"
    failures=$((failures + 1))
  fi
}

check 0 ' 3/05/1998' format @d2 72020
check 0 ' 3/05/1998' format d2 72020
check 0 '          ' format @d2b 0
check 0 '  7' format N3 7
check 0 '###' format N3 1234
check 0 '   -1,234.50' format @n-12.2 -1234.5
check 0 'Page    3' format 'pPage <<<#p' 3
check 0 ' 9:05' format @t1 3270001
check 0 'abc       ' format @s10 abc
check 0 'Müll ' format @s5 'Müll'
check 0 '72020' deformat @d1 3/5/98
check 0 '78897' deformat @d1 1/1/17
check 0 '42737' deformat @d1 1/1/18
check 0 '-01234.50' deformat @n-12.2 '   -1,234.50'
check 0 '3270001' deformat @t1 ' 9:05'
check 0 '1234.50' deformat @s10 '$1,234.50'
check 0 '4' day 1801 1 1
check 0 '109211' day 2099 12 31
check 0 '-1' day 1900 2 29
check 0 '1998 3 5' date 72020
check 0 '-1' date 3
check 0 '8640000' time 23 59 59 99
check 0 '-1' time 24 0 0 0
check 0 '23 59 59 99' clock 8640000
check 0 '-1' clock 0
check 2 '' format '@n(10.2' 5
check 2 '' format @n10 abc
check 2 '' deformat @x1 5
check 2 '' day 1998 3
check 2 '' date x
check 2 '' nosuchcommand

if ((failures > 0)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
