#!/usr/bin/env bash
# P-code libraries: modules are pulled only when they define a needed name,
# over as many passes as it takes; scrambled modules read as their plain text.
set -euo pipefail
cor=$QUIL18_STAGE/bin/coriant
mk=$1
d=$(mktemp -d); trap 'rm -rf "$d"' EXIT
data=$(cd "$(dirname "$0")/data" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
# Library 1 holds _deep, which only library 2's module needs: a second pass pulls it.
$mk "$d/one.lpp" "$data/lib_deep.parsel:_deep" "$data/lib_wanted.parsel:_wanted"
$mk "$d/two.lpp" "$data/lib_a.parsel:_helper,_unused_in_a,-_deep"
$cor --dump -A "$d/out.as" "$data/lib_main.parsel" "$d/one.lpp" "$d/two.lpp" >"$d/dump"
grep -q '^function _helper ' "$d/dump" || fail "helper not pulled"
grep -q '^function _deep ' "$d/dump" || fail "deep not pulled in the second pass"
grep -q '^function _wanted ' "$d/dump" && fail "wanted pulled without need"
[ "$(grep -c '^function _helper ' "$d/dump")" = 1 ] || fail "a module was read twice"
# -B names a wanted symbol that nothing references.
$cor --dump -B_wanted -A "$d/out.as" "$data/lib_main.parsel" "$d/one.lpp" "$d/two.lpp" >"$d/dump"
grep -q '^function _wanted ' "$d/dump" || fail "-B did not pull its module"
# The scrambled module reads exactly as its plain text.
$cor --dump "$data/lib_deep.parsel" | grep -v '^opt subtitle' >"$d/plain"
$mk "$d/deep.lpp" "$data/lib_deep.parsel:_deep"
printf 'Version 3.2 MOR-VEL Software Intermediate Code\n[v _deep `(v 0 e ]\n' >"$d/need.parsel"
$cor --dump -A "$d/o.as" "$d/need.parsel" "$d/deep.lpp" | grep '^function\|stmt' >"$d/lib"
grep '^function\|stmt' "$d/plain" | diff - "$d/lib" || fail "scrambled module differs"
# A missing library is error 140; a truncated directory is fatal 300.
set +e
$cor -A "$d/fail.as" "$data/lib_main.parsel" "$d/none.lpp" 2>"$d/err"; rc=$?
set -e
[ $rc = 1 ] && grep -q '(140)' "$d/err" || fail "missing library: rc $rc"
[ ! -e "$d/fail.as" ] || fail "output left after a failure"
head -c 5 "$d/one.lpp" >"$d/short.lpp"
set +e
$cor -A "$d/o.as" "$data/lib_main.parsel" "$d/short.lpp" 2>"$d/err"; rc=$?
set -e
[ $rc = 1 ] && grep -q '(300)' "$d/err" || fail "short directory: rc $rc"
# A feature-list run skips a missing library silently and lists the features.
out=$($cor -F -A "$d/f.out" "$data/lib_main.parsel" "$d/none.lpp" 2>&1; cat "$d/f.out")
[ "$out" = "$(printf '_main\t5')" ] || fail "feature list: $out"
echo ok
