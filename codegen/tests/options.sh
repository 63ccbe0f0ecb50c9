#!/usr/bin/env bash
# The command line: mode bits and names, optimisation letters, -A with a
# separate or attached output, the argument file, unknown switches.
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
cd "$dir"
printf 'Version 3.2 MOR-VEL Software Intermediate Code\n[v _x `i 1 e ]\n' >a.parsel
printf 'Version 3.2 MOR-VEL Software Intermediate Code\n[v _y `i 1 e ]\n' >b.parsel
header() { rm -f h.sdb; $cor "$@" -Dh.sdb a.parsel >/dev/null 2>err; head -1 h.sdb 2>/dev/null; }
# option words | SDB header expected
while IFS='|' read -r args expect; do
  [ -z "$args" ] && continue
  check "$args" "$expect" "$(header $args)"
done <<'CASES'
-M17 -MLFSROK|[p LFSROK SPACEOPT ]
-Mieee_dbl|[p IEEE_DBL ]
-OG3U5|[p GLOBOPT ]
-zaFS|[p AUTOSTATIC SPEEDOPT SPACEOPT ]
-OV0x10|[p ]
-Oa|[p AUTOSTATIC ]
CASES
# Refused options and missing files: arguments | status | message
while IFS='|' read -r args status message; do
  [ -z "$args" ] && continue
  expect_status "$args" "$status" "$message" $cor $args
done <<'CASES'
-M18 a.parsel|1|(716)
-MNOSUCH a.parsel|1|(716)
-M2 a.parsel|1|(716)
-Oq a.parsel|0|(747) unrecognized option "q" to -Z
-X a.parsel|1|(717) illegal switch "X"
--nosuch a.parsel|1|(717) illegal switch "-"
--md-trace a.parsel|0|(1090)
missing.parsel|1|(141) can't open input file "missing.parsel"
@missing.txt|1|(141) can't open command file "missing.txt"
CASES
# -A with the output as the next argument, or attached; two modules read.
$cor --dump -A out1.as a.parsel b.parsel >dump 2>err || { echo "FAIL -A separate"; fail=1; }
check_contains "-A separate: both modules" dump "_x object" "_y object"
[ -s out1.as ] || { echo "FAIL -A separate: no output"; fail=1; }
$cor -Aout2.as a.parsel b.parsel >/dev/null 2>err && [ -s out2.as ] || { echo "FAIL -A attached"; fail=1; }
# Without -A: input and output as the two arguments.
$cor a.parsel out3.as 2>err
check_contains "input output" out3.as "opt subtitle"
# Arguments from a file, and from standard input when none are given.
echo "--dump a.parsel" >args.txt
$cor @args.txt >out 2>err
check_contains "argument file" out "_x object"
echo "--dump a.parsel" | $cor >out 2>err
check_contains "arguments from standard input" out "_x object"
exit $fail
