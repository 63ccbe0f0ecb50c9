#!/usr/bin/env bash
# Golden lowering: each case tests/data/<case>.parsel is run with the
# options on its first line after "#opts" in <case>.expected (none when
# absent); the functions' lowered statements, the call graph and the
# messages must equal <case>.expected, with the points-to sets of data
# pointers.
set -uo pipefail
cor=$QUIL18_STAGE/bin/coriant
data=$(cd "$(dirname "$0")/data" && pwd)
d=$(mktemp -d); trap 'rm -rf "$d"' EXIT
fail=0
for c in "$@"; do
  opts=$(sed -n '1s/^#opts //p' "$data/$c.expected")
  (cd "$data" && $cor $opts --dump -A "$d/$c.as" $(ls $c*.parsel | sort) >"$d/dump" 2>"$d/err")
  {
    [ -n "$opts" ] && echo "#opts $opts"
    grep -E '^(function |  lowered |cg |pt )' "$d/dump"
    sed 's/^/msg /' "$d/err"
  } >"$d/$c.out"
  if [ "${UPDATE_GOLDEN:-}" = 1 ]; then cp "$d/$c.out" "$data/$c.expected"; fi
  diff -u "$data/$c.expected" "$d/$c.out" || { echo "FAIL $c"; fail=1; }
done
exit $fail
