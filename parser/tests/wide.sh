#!/usr/bin/env bash
# Wide string literals against gcc with a 2-byte wchar_t (-fshort-wchar), as
# this target's is: each literal of the table initialises an unsigned short
# array; the array's length and every unit parsel writes (the [v and [i
# records) must be those the host program prints for the same literal, and
# sizeof of the literal its size in bytes.
set -uo pipefail
parsel=$QUIL18_STAGE/bin/parsel
source "$QUIL18_SOURCE/tests/need.sh"
need gcc
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=detect_leaks=0
cat >"$tmp/literals" <<'ROWS'
L"ab"
L"Hi\xff"
L"\0x"
L""
L"a" L"bc"
L"x" "y"
"p" L"q"
L"\377\n\\"
L"two"   L"parts"
ROWS
{
  echo '# 1 "wide.c"'
  n=0
  while IFS= read -r lit; do
    echo "unsigned short w$n[] = $lit;"
    echo "char s$n = sizeof($lit);"
    n=$((n + 1))
  done <"$tmp/literals"
} >"$tmp/wide.pre"
"$parsel" -J -Z1,2,2,3,4,2,3,3 -W9 "$tmp/wide.pre" "$tmp/wide.parsel" 2>"$tmp/err" ||
  { echo "FAIL parsel"; cat "$tmp/err"; exit 1; }
# parsel's view: per array "length: units... size".
awk '
  /^\[v _w[0-9]+ `us -> [0-9]+ `x e \]$/ { name = $2; sub(/^_/, "", name); len[name] = $5 }
  /^\[i _[ws][0-9]+$/ { cur = $2; sub(/^_/, "", cur); next }
  cur != "" && /^-> [0-9]+ `u?[sc]$/ { val[cur] = val[cur] " " $2 }
  /^\]$/ { cur = "" }
  END { for (i = 0; ("w" i) in len; i++) print len["w" i] ":" val["w" i] " |" val["s" i] }' \
  "$tmp/wide.parsel" >"$tmp/parsel.txt"
{
  echo '#include <stdio.h>'
  echo 'static void show(const unsigned short* w, unsigned n, unsigned size) {'
  echo '  unsigned i; printf("%u:", n); for (i = 0; i < n; i++) printf(" %u", w[i]); printf(" | %u\n", size); }'
  echo 'int main(void) {'
  n=0
  while IFS= read -r lit; do
    echo "  { static const unsigned short w[] = $lit; show(w, sizeof w / 2, sizeof($lit)); }"
    n=$((n + 1))
  done <"$tmp/literals"
  echo '  return 0; }'
} >"$tmp/host.c"
gcc -std=c99 -w -fshort-wchar -o "$tmp/host" "$tmp/host.c" || { echo "FAIL host build"; exit 1; }
"$tmp/host" >"$tmp/host.txt"
if ! diff -u "$tmp/host.txt" "$tmp/parsel.txt"; then echo "FAIL: parsel differs from the host (above: host, below: parsel)"; exit 1; fi
echo "$n literals agree"
