#!/usr/bin/env bash
# The command line: mode bits and names, optimisation letters, -A with a
# separate or attached output, the argument file, unknown switches.
set -uo pipefail
cor=$QUIL18_STAGE/bin/coriant
d=$(mktemp -d); trap 'rm -rf "$d"' EXIT
cd "$d"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
printf 'Version 3.2 MOR-VEL Software Intermediate Code\n[v _x `i 1 e ]\n' >a.parsel
printf 'Version 3.2 MOR-VEL Software Intermediate Code\n[v _y `i 1 e ]\n' >b.parsel
header() { rm -f h.sdb; $cor "$@" -Dh.sdb a.parsel >/dev/null 2>err; head -1 h.sdb 2>/dev/null; }
# option words | SDB header expected
while IFS='|' read -r args expect; do
  [ -z "$args" ] && continue
  got=$(header $args)
  [ "$got" = "$expect" ] || fail "$args: '$got'"
done <<'CASES'
-M17 -MLFSROK|[p LFSROK SPACEOPT ]
-Mieee_dbl|[p IEEE_DBL ]
-OG3U5|[p GLOBOPT ]
-zaFS|[p AUTOSTATIC SPEEDOPT SPACEOPT ]
-OV0x10|[p ]
CASES
grep -q AUTOSTATIC <<<"$(header -Oa)" || fail "-Oa"
for bad in -M18 -MNOSUCH -M2; do
  $cor $bad a.parsel >/dev/null 2>err; rc=$?
  [ $rc = 1 ] && grep -q '(716)' err || fail "$bad: $rc"
done
$cor -Oq a.parsel >/dev/null 2>err; grep -q '(747) unrecognized option "q" to -Z' err || fail "-Oq"
$cor -X a.parsel >/dev/null 2>err; grep -q '(717) illegal switch "X"' err || fail "-X"
$cor --nosuch a.parsel >/dev/null 2>err; grep -q '(717) illegal switch "-"' err || fail "--nosuch"
# -A with the output as the next argument, or attached; two modules read.
$cor --dump -A out1.as a.parsel b.parsel >dump 2>err || fail "-A separate"
grep -q '^_x ' dump && grep -q '^_y ' dump && [ -s out1.as ] || fail "-A separate: inputs or output"
$cor -Aout2.as a.parsel b.parsel >/dev/null 2>err && [ -s out2.as ] || fail "-A attached"
# Without -A: input and output as the two arguments.
$cor a.parsel out3.as 2>err && grep -q 'opt subtitle' out3.as || fail "input output"
$cor missing.parsel 2>err; rc=$?
[ $rc = 1 ] && grep -q '(141) can.t open input file "missing.parsel"' err || fail "missing input"
$cor @missing.txt 2>err; rc=$?
[ $rc = 1 ] && grep -q '(141) can.t open command file "missing.txt"' err || fail "missing argument file"
echo "--dump a.parsel" >args.txt
$cor @args.txt >out 2>err && grep -q '^_x ' out || fail "argument file"
# Without arguments they are read from standard input.
echo "--dump a.parsel" | $cor >out 2>err && grep -q '^_x ' out || fail "arguments from standard input"
[ $failed = 0 ] && echo ok
exit $failed
