#!/usr/bin/env bash
# Constant folding against the host compiler: random constant expressions
# over every integer type, folded by coriant, equal the values the host
# computes with fixed-width casts. Over-wide and undefined operations never
# reach the host: divisors are non-zero constants, shift counts lie below
# the width.
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
gen=$1
d=$dir
export ASAN_OPTIONS=detect_leaks=0
for seed in 1 2 3; do
  "$gen" "$d/fold.parsel" "$d/fold.c" 700 $seed
  cc -O0 -w -o "$d/fold" "$d/fold.c" || { echo "FAIL seed $seed: host compile"; fail=1; continue; }
  "$d/fold" >"$d/host"
  (cd "$d" && $cor --dump fold.parsel >dump 2>err) || { echo "FAIL seed $seed: coriant"; cat "$d/err"; fail=1; continue; }
  sed -n 's/^  lowered (= _r \(.*\))$/\1/p' "$d/dump" >"$d/folded"
  if ! diff "$d/host" "$d/folded" >"$d/diff"; then
    echo "FAIL seed $seed: folded constants differ from the host's"
    head -20 "$d/diff"
    fail=1
  fi
  [ "$(wc -l <"$d/host")" -ge 700 ] || { echo "FAIL seed $seed: too few expressions"; fail=1; }
done
exit $fail
