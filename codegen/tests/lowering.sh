#!/usr/bin/env bash
# Golden lowering: each case tests/data/<case>.parsel (with the modules
# <case>_*.parsel) is run with the options on the first line of
# <case>.expected after "#opts" (none when absent); the functions' lowered
# statements, the data classes, the call graph, the points-to sets of data
# pointers and the messages must equal <case>.expected. UPDATE_GOLDEN=1
# rewrites the expected files.
# The lowered trees are the code generator's own form, which no outside tool
# reads; the programs they become are run in gpsim against their host builds
# by the end-to-end kernels (tests/e2e).
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
data=$QUIL18_SOURCE/codegen/tests/data
for c in "$@"; do
  opts=$(sed -n '1s/^#opts //p' "$data/$c.expected")
  (cd "$data" && $cor $opts --dump -A "$dir/$c.as" $(ls $c.parsel ${c}_*.parsel 2>/dev/null | sort) >"$dir/dump" 2>"$dir/err")
  {
    [ -n "$opts" ] && echo "#opts $opts"
    grep -E $'^(function |  lowered |class |cg |pt |\tFNALIGN)' "$dir/dump"
    sed 's/^/msg /' "$dir/err"
  } >"$dir/$c.out"
  if [ "${UPDATE_GOLDEN:-}" = 1 ]; then cp "$dir/$c.out" "$data/$c.expected"; fi
  diff -u "$data/$c.expected" "$dir/$c.out" || { echo "FAIL $c"; fail=1; }
done
# A feature-list run stops after the never-called check and gives no
# never-called warnings.
(cd "$data" && $cor -W-3 -F -A "$dir/features" calls_a.parsel calls_b.parsel calls_c.parsel >/dev/null 2>"$dir/err")
if grep -q '(520)\|(1090)' "$dir/err"; then echo "FAIL feature run warned:"; cat "$dir/err"; fail=1; fi
exit $fail
