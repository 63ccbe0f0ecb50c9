#!/usr/bin/env bash
# Constant evaluation against a C compiler whose int has 16 bits (avr-gcc):
# every expression of constants.txt becomes two enumeration values, its low
# and high 16 bits; parsel's values (from the [c record) must be the ones
# the compiler gives, which it checks as array sizes of 1 or -1.
set -u
here=$(cd "$(dirname "$0")" && pwd)
parsel=$QUIL18_STAGE/bin/parsel
source "$QUIL18_SOURCE/tests/need.sh"
need avr-gcc
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=detect_leaks=0
grep -v '^#' "$here/constants.txt" >"$tmp/exprs"
{
  echo '# 1 "constants.c"'
  echo 'enum values {'
  n=0
  while IFS= read -r e; do
    echo "  V${n}lo = (int)($e), V${n}hi = (int)((long)($e) >> 16),"
    n=$((n + 1))
  done <"$tmp/exprs"
  echo '  V_end };'
} >"$tmp/c.pre"
"$parsel" -J -Z1,2,2,3,4,2,4,4 -W9 "$tmp/c.pre" "$tmp/c.parsel" || { echo "FAIL parsel"; exit 1; }
read -r -a values < <(grep '^\[c ' "$tmp/c.parsel" | sed 's/^\[c E[0-9]* //; s/ \.\. \]$//')
n=0; i=0
while IFS= read -r e; do
  echo "extern char c$n[(int)($e) == ${values[$i]} && (int)((long)($e) >> 16) == ${values[$((i + 1))]} ? 1 : -1];"
  n=$((n + 1)); i=$((i + 2))
done <"$tmp/exprs" >"$tmp/check.c"
if ! LC_ALL=C avr-gcc -std=c90 -w -fsyntax-only "$tmp/check.c" 2>"$tmp/err"; then
  grep -o "'c[0-9]*'" "$tmp/err" | tr -d "'" | sort -u | while read -r c; do
    k=${c#c}; echo "FAIL $(sed -n "$((k + 1))p" "$tmp/exprs"): parsel ${values[$((2 * k))]} ${values[$((2 * k + 1))]}"
  done
  exit 1
fi
echo "$n expressions agree"
