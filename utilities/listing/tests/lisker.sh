#!/usr/bin/env bash
# lisker against an outside reference: its listing of a source must equal
# `expand -t<N> | nl -ba -w6 -s': '`. Then the edge cases and the failures.
source "$QUIL18_SOURCE/tests/testlib.sh"
lisker=$QUIL18_STAGE/bin/lisker

# Sources: a few of the tool chain's own files and one made of tab patterns.
printf 'a\tb\n\n\t\tx\n12345678\ty\n1234567\tz\n \t \t \t.\n#define X\t1\t/* c */\n' >"$dir/tabs.c"
sources=("$dir/tabs.c" "$QUIL18_SOURCE"/common/msg.cpp "$QUIL18_SOURCE"/common/getargs.cpp "$QUIL18_SOURCE"/CMakeLists.txt)
for src in "${sources[@]}"; do
  for t in 1 3 8 64; do
    expand -t$t "$src" | nl -ba -w6 -s': ' >"$dir/want"
    "$lisker" -T$t "$src" "$dir/got" || { echo "FAIL lisker -T$t $src exit $?"; fail=1; }
    cmp -s "$dir/want" "$dir/got" || { echo "FAIL lisker -T$t $src differs from expand | nl"; fail=1; }
  done
done
# The default tab width is 8; lower-case option letters; standard input and output.
expand -t8 "$dir/tabs.c" | nl -ba -w6 -s': ' >"$dir/want"
check "stdin to stdout" "$(cat "$dir/want")" "$("$lisker" <"$dir/tabs.c")"
expand -t4 "$dir/tabs.c" | nl -ba -w6 -s': ' >"$dir/want"
check "-t4" "$(cat "$dir/want")" "$("$lisker" -t4 "$dir/tabs.c")"

# Edge cases: an empty input writes nothing; a last line without a line end
# stays without one; CR LF lines list like LF lines.
: >"$dir/empty.c"
"$lisker" "$dir/empty.c" "$dir/empty.lst"
check "empty input" "0" "$(stat -c %s "$dir/empty.lst")"
printf 'x\n\ty' | "$lisker" >"$dir/noeol"
check "last line without a line end" "$(printf '     1: x\n     2:         y.')" "$(cat "$dir/noeol"; echo .)"
check "CR LF input" "$(printf '     1: a\n     2: \n     3: b')" "$(printf 'a\r\n\r\nb\r\n' | "$lisker")"

# Failures: status, numbered message, and no output file left behind.
run() {     # run <name> <status> <message> args...: status and message of a run
  expect_status "$1" "$2" "$3" "$lisker" "${@:4}"
}
run "-T0" 255 "(671) argument to -T should be in range 1 to 64" -T0 "$dir/tabs.c" "$dir/o1"
run "-T65" 255 "(671) argument to -T should be in range 1 to 64" -T65 "$dir/tabs.c" "$dir/o1"
run "-Tx" 255 "(670) bad argument to -T" -Tx "$dir/tabs.c" "$dir/o1"
run "-T" 255 "(670) bad argument to -T" -T "$dir/tabs.c" "$dir/o1"
run "unknown option" 255 '(168) unknown option "-q"' -q "$dir/tabs.c" "$dir/o1"
run "missing input" 1 "(141) can't open input file \"$dir/none.c\"" "$dir/none.c" "$dir/o1"
[ -e "$dir/o1" ] && { echo "FAIL an output file was left after a failure"; fail=1; }
run "output not creatable" 1 "(378) can't create output file \"$dir/no/such/x.lst\"" "$dir/tabs.c" "$dir/no/such/x.lst"
ls "$dir" | grep -v -e '^tabs.c$' -e '^want$' -e '^got$' -e '^empty' -e '^noeol$' -e '^out.txt$' -e '^err.txt$' && { echo "FAIL stray files"; fail=1; }

# -W sets the warning level, --disl= is taken, --ver prints the version block.
"$lisker" -W3! --disl=168 "$dir/tabs.c" "$dir/w.lst" || { echo "FAIL -W3! --disl="; fail=1; }
"$lisker" --ver | grep -q "^Component:	lisker$" || { echo "FAIL --ver"; fail=1; }
exit $fail
