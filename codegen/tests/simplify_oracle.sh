#!/usr/bin/env bash
# The simplifier against the host compiler: random statements over
# variables of every integer type are computed by the host with fixed-width
# casts and, after simplification, by an evaluator of the target's
# arithmetic; the results must agree for every set of variable values.
source "$QUIL18_SOURCE/tests/testlib.sh"
oracle=$1
d=$dir
export ASAN_OPTIONS=detect_leaks=0
for seed in 1 2 3 4; do
  "$oracle" c 1500 $seed >"$d/s.c"
  cc -O0 -w -o "$d/s" "$d/s.c" || { echo "FAIL seed $seed: host compile"; fail=1; continue; }
  "$d/s" >"$d/host"
  "$oracle" check 1500 $seed "$d/host" || { echo "FAIL seed $seed"; fail=1; }
done
exit $fail
