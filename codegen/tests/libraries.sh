#!/usr/bin/env bash
# P-code libraries: modules are pulled only when they define a needed name,
# over as many passes as it takes; scrambled modules read as their plain text.
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
mk=$1
d=$dir
data=$QUIL18_SOURCE/codegen/tests/data
functions() { grep -c "^function $1 " "$d/dump"; }
# Library 1 holds _deep, which only library 2's module needs: a second pass pulls it.
$mk "$d/one.lpp" "$data/lib_deep.parsel:_deep" "$data/lib_wanted.parsel:_wanted"
$mk "$d/two.lpp" "$data/lib_a.parsel:_helper,_unused_in_a,-_deep"
$cor --dump -A "$d/out.as" "$data/lib_main.parsel" "$d/one.lpp" "$d/two.lpp" >"$d/dump"
check "helper pulled once" 1 "$(functions _helper)"
check "deep pulled in the second pass" 1 "$(functions _deep)"
check "wanted not pulled without need" 0 "$(functions _wanted)"
# -B names a wanted symbol that nothing references.
$cor --dump -B_wanted -A "$d/out.as" "$data/lib_main.parsel" "$d/one.lpp" "$d/two.lpp" >"$d/dump"
check "-B pulls its module" 1 "$(functions _wanted)"
# The scrambled module reads exactly as its plain text.
$cor --dump "$data/lib_deep.parsel" | grep -v '^opt subtitle' >"$d/plain"
$mk "$d/deep.lpp" "$data/lib_deep.parsel:_deep"
printf 'Version 3.2 MOR-VEL Software Intermediate Code\n[v _deep `(v 0 e ]\n' >"$d/need.parsel"
$cor --dump -A "$d/o.as" "$d/need.parsel" "$d/deep.lpp" | grep '^function\|stmt' >"$d/lib"
check "scrambled module" "$(grep '^function\|stmt' "$d/plain")" "$(cat "$d/lib")"
# A missing library is error 140; a truncated directory is fatal 300; no
# output is left behind.
expect_status "missing library" 1 "(140)" $cor -A "$d/fail.as" "$data/lib_main.parsel" "$d/none.lpp"
[ ! -e "$d/fail.as" ] || { echo "FAIL output left after a failure"; fail=1; }
head -c 5 "$d/one.lpp" >"$d/short.lpp"
expect_status "short directory" 1 "(300)" $cor -A "$d/o.as" "$data/lib_main.parsel" "$d/short.lpp"
# A feature-list run skips a missing library silently and lists the features.
expect_status "feature run" 0 "" $cor -F -A "$d/f.out" "$data/lib_main.parsel" "$d/none.lpp"
check "feature list" "$(printf '_main\t5')" "$(cat "$d/f.out")"
exit $fail
