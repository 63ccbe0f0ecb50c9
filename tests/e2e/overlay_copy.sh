#!/usr/bin/env bash
# G/fnest.c built by the driver for NPAD 1 to 12, in both float formats
# (32-bit doubles and the 3-byte format), each run in gpsim against its host
# build. Stores a routine's result into the parameters of another routine
# whose block the compiled stack lays 1 to size - 1 bytes above the first
# one, as the first argument (the product's block) and as the second (the
# quotient's second parameter): some NPAD must give each layout (read from
# the symbol file), else the kernel no longer tests the copy and the test
# fails. The second layout is looked for with 32-bit doubles: the 3-byte
# quotient's block never lies low enough.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
k=$e2e_src/G/fnest.c
for format in 32 24; do
  if [ $format = 32 ]; then opts=(--double=32) defs=(-DE2E_DOUBLE4=1) first=fladd second=flmul third=fldiv size=4
  else opts=() defs=() first=ftadd second=ftmul third= size=3; fi
  overlaid=0 overlaid2=0
  for n in 1 2 3 4 5 6 7 8 9 10 11 12; do
    name=fnest${format}_$n
    e2e_quil18 "$name" "${opts[@]}" "${defs[@]}" "-DNPAD=$n" "$k" "$e2e_src/target_support.c" ||
      { echo "FAIL $name: quil18"; fail=1; continue; }
    lo=$(e2e_sym "$name" "?___$first") hi=$(e2e_sym "$name" "?___$second") hi2=${third:+$(e2e_sym "$name" "?___$third")}
    if [ -n "$lo" ] && [ -n "$hi" ]; then
      gap=$((16#$hi - 16#$lo))
      [ $gap -gt 0 ] && [ $gap -lt $size ] && overlaid=1
    fi
    if [ -z "$third" ]; then
      overlaid2=1
    elif [ -n "$lo" ] && [ -n "$hi2" ]; then
      gap=$((16#$hi2 + size - 16#$lo))
      [ $gap -gt 0 ] && [ $gap -lt $size ] && overlaid2=1
    fi
    got=$(e2e_run "$name" 32) || { echo "FAIL $name: run"; echo "$got"; fail=1; continue; }
    gcc -std=c99 -O0 -w "-I$e2e_src" "${defs[@]}" "-DNPAD=$n" -o "$dir/host" "$k" "$e2e_src/host_main.c" -lm &&
      want=$("$dir/host" 32) || { echo "FAIL $name: host build"; fail=1; continue; }
    check "$name: results" "$want" "$got"
  done
  [ $overlaid = 1 ] || { echo "FAIL $format-bit: no NPAD lays ?___$second 1 to $((size - 1)) bytes above ?___$first"; fail=1; }
  [ $overlaid2 = 1 ] ||
    { echo "FAIL $format-bit: no NPAD lays ?___$third's second parameter 1 to $((size - 1)) bytes above ?___$first"; fail=1; }
done
exit $fail
