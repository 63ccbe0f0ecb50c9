#!/usr/bin/env bash
# scrivet: listings of fixed raw cross-reference files against their golden
# listings (sorting, merging of one line's mentions, -X, -S, -F, -P, -L and
# paging), then the options and the failures. No outside tool reads these
# raw cross-reference files: the listings are this program's own format.
source "$QUIL18_SOURCE/tests/testlib.sh"
scrivet=$QUIL18_STAGE/bin/scrivet
cd "$(dirname "$0")"
golden() {  # golden <expected file> <scrivet arguments...>
  local want=$1; shift
  "$scrivet" "$@" >"$dir/got" 2>"$dir/err" || { echo "FAIL $want: status $?"; fail=1; }
  cmp -s "$want" "$dir/got" || { echo "FAIL $want"; diff "$want" "$dir/got"; fail=1; }
}
golden main.lst -X_2 main.xrf second.xrf          # _2abc and _7abc omitted, _abc kept
golden p40.lst -p40 -hp40 main.xrf                 # continuation lines in the numbers column
golden l14.lst -L14 -Sstop.txt -Flib/ main.xrf second.xrf   # pages of 14 lines; stop list; lib/ omitted

# The driver's command line: -o names the output, -h the heading.
"$scrivet" -o"$dir/out.lst" -h"Cross.crf" main.xrf; rc=$?
check "-o status" 0 "$rc"
head -3 "$dir/out.lst" | tail -1 | grep -q '^Cross reference listing: Cross.crf  *Page   1$' || { echo "FAIL -h heading"; fail=1; }

# A name used as a file and as an identifier is listed once; definitions and
# uses at one line are one mention marked '#'.
printf '~f.c\nf.c 1\n#v 2\nv 2\n#v 2\nv 3\n' >"$dir/one.xrf"
check "merged mentions" "f.c  f.c      1 

v    f.c      2#    3 " "$("$scrivet" "$dir/one.xrf" | sed -n '6,8p')"

# A page too narrow for even one number after the names: every number goes
# to a continuation line of its own.
printf '~f.c\nlongident 1\nlongident 2\n' >"$dir/narrow.xrf"
check "narrow page" "longident  f.c  
                    1 
                    2 " "$("$scrivet" -P20 "$dir/narrow.xrf" | sed -n '6,8p')"

# A NUL byte right after a line of 16 characters: a numbered error, no listing.
printf 'aaaaaaaaaaaaaaaa\n\0' >"$dir/nul.xrf"
expect_status "NUL byte" 1 '(1620) NUL byte in line 2 of' "$scrivet" -o"$dir/nul.lst" "$dir/nul.xrf"
[ ! -e "$dir/nul.lst" ] || { echo "FAIL NUL byte: listing written"; fail=1; }

# Long lines and 32-bit line numbers.
long=$(printf 'n%.0s' $(seq 1 400))
printf '~f.c\n%s 100000\n%s 2147483647\n' "$long" "$long" >"$dir/long.xrf"
check "long names, big line numbers" "1" "$("$scrivet" -P2000 "$dir/long.xrf" | grep -c "^$long  *f.c  *100000 2147483647 $")"

# Unknown option and missing stop list: reported and skipped.
"$scrivet" -q -S"$dir/none" main.xrf >/dev/null 2>"$dir/err"; rc=$?
check "skipped options: status" 0 "$rc"
check "skipped options: messages" "Unrecognized switch -q
Can't open stoplist file $dir/none" "$(cat "$dir/err")"

# Failures.
"$scrivet" >/dev/null 2>"$dir/err"; rc=$?
check "no input: status" 1 "$rc"
check "no input: usage" "Usage: scrivet [-Ooutfile] [-Sstoplist] input_file ..." "$(cat "$dir/err")"
expect_status "missing input" 1 "(141) can't open input file \"$dir/none.xrf\"" "$scrivet" -o"$dir/x.lst" "$dir/none.xrf"
[ -e "$dir/x.lst" ] && { echo "FAIL missing input left an output file"; fail=1; }
{ echo '~f.c'; seq -f 'busy %g' 1 5421; } >"$dir/refs.xrf"
expect_status "too many references" 1 '(674) too many references to "busy"' "$scrivet" "$dir/refs.xrf"
{ echo '~f.c'; seq -f 'busy %g' 1 5420; } >"$dir/refs.xrf"
"$scrivet" "$dir/refs.xrf" >/dev/null || { echo "FAIL 5420 references are allowed"; fail=1; }
{ echo '~f.c'; seq -f 'n%g 1' 1 16000; } >"$dir/names.xrf"
expect_status "too many names" 1 '(309) too many symbols' "$scrivet" "$dir/names.xrf"
"$scrivet" --ver | grep -q "^Component:	scrivet$" || { echo "FAIL --ver"; fail=1; }
exit $fail
