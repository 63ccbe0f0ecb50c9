#!/usr/bin/env bash
# G/fnest.c built by the driver for NPAD 1 to 8, in both float formats
# (32-bit doubles and the 3-byte format), each run in gpsim against its host
# build. Stores a routine's result into the parameters of another routine
# whose block the compiled stack lays 1 to size - 1 bytes above the first
# one: some NPAD must give that layout (read from the symbol file), else the
# kernel no longer tests the copy and the test fails.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
k=$e2e_src/G/fnest.c
for format in 32 24; do
  if [ $format = 32 ]; then opts=(--double=32) defs=(-DE2E_DOUBLE4=1) first=fladd second=flmul size=4
  else opts=() defs=() first=ftadd second=ftmul size=3; fi
  overlaid=0
  for n in 1 2 3 4 5 6 7 8; do
    name=fnest${format}_$n
    e2e_quil18 "$name" "${opts[@]}" "${defs[@]}" "-DNPAD=$n" "$k" "$e2e_src/target_support.c" ||
      { echo "FAIL $name: quil18"; fail=1; continue; }
    lo=$(e2e_sym "$name" "?___$first") hi=$(e2e_sym "$name" "?___$second")
    if [ -n "$lo" ] && [ -n "$hi" ]; then
      gap=$((16#$hi - 16#$lo))
      [ $gap -gt 0 ] && [ $gap -lt $size ] && overlaid=1
    fi
    got=$(e2e_run "$name" 28) || { echo "FAIL $name: run"; echo "$got"; fail=1; continue; }
    gcc -std=c99 -O0 -w "-I$e2e_src" "${defs[@]}" "-DNPAD=$n" -o "$dir/host" "$k" "$e2e_src/host_main.c" -lm &&
      want=$("$dir/host" 28) || { echo "FAIL $name: host build"; fail=1; continue; }
    check "$name: results" "$want" "$got"
  done
  [ $overlaid = 1 ] || { echo "FAIL $format-bit: no NPAD lays ?___$second 1 to $((size - 1)) bytes above ?___$first"; fail=1; }
done
exit $fail
