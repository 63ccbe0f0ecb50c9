#!/usr/bin/env bash
# Folded sizes: sizeof in an array dimension takes the target's sizes, those
# the code generator gives the types (float and double 3 bytes, or double 4
# with the driver's 32-bit list), with or without a -Z list. Each row: the
# options (or "-" for none), the type, the size expected.
set -uo pipefail
parsel=$QUIL18_STAGE/bin/parsel
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
export ASAN_OPTIONS=detect_leaks=0
fail=0; n=0
while read -r opts type want; do
  [ -z "$opts" ] || [ "${opts#\#}" != "$opts" ] && continue
  [ "$opts" = - ] && opts=""
  opts=${opts//_/ }
  printf '# 1 "s.c"\nchar a[sizeof(%s)];\n' "${type//_/ }" >"$tmp/s.pre"
  # shellcheck disable=SC2086
  "$parsel" $opts "$tmp/s.pre" "$tmp/s.parsel" 2>"$tmp/err" || { echo "FAIL $type: exit status"; cat "$tmp/err"; fail=1; continue; }
  got=$(sed -n 's/^\[v _a `c -> \([0-9]*\) `x e \]$/\1/p' "$tmp/s.parsel")
  n=$((n + 1))
  [ "$got" = "$want" ] || { echo "FAIL [$opts] sizeof($type): $got, expected $want"; fail=1; }
done <<'ROWS'
# options                  type              size
-                          double            3
-                          float             3
-                          long_double       3
-                          double[4]         12
-J                         short_long        3
-                          long              4
-                          int               2
-J_-Z1,2,2,3,4,2,3,3       double            3
-J_-Z1,2,2,3,4,2,3,3       float             3
-J_-Z1,2,2,3,4,2,3,4       double            4
-J_-Z1,2,2,3,4,2,3,4       float             3
-J_-Z1,2,2,3,4,2,3,4       struct{double_d;float_f;}   7
ROWS
echo "$n sizes"

# A string literal longer than an object can hold (a size counts 16 bits) is
# error 1688 naming its real length, for an initialiser and under sizeof
# alike; the parser keeps only the bytes an object can hold while it reads
# it, and writes no size reduced modulo 65,536 (sizeof was 1 for 1 MB).
awk 'function lit(c,   s, i) { s = ""; for (i = 0; i < 1024; i++) s = s c; return s }
     BEGIN { k = lit("A"); printf "# 1 \"big.c\"\nchar s[] = \""
             for (i = 0; i < 1024; i++) printf "%s", k
             printf "\";\nunsigned long n = sizeof \""
             for (i = 0; i < 1024; i++) printf "%s", k
             printf "\";\n" }' >"$tmp/big.pre"
"$parsel" -Z1,2,2,3,4,2,3,3 "$tmp/big.pre" "$tmp/big.parsel" 2>"$tmp/err"
status=$?
got=$(grep -o '(1688) string literal is too long (1048577 bytes, at most 65535)' "$tmp/err" | wc -l)
[ $status -eq 1 ] && [ "$got" -eq 2 ] || { echo "FAIL 1 MB literal: status $status, $got messages 1688"; fail=1; }
exit $fail
