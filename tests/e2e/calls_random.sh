#!/usr/bin/env bash
# Random call graphs of functions with large local arrays (gen_calls.awk),
# seeds E2E_FIRST (default 1) to n, each built by the driver for the 18F4620
# and run in gpsim against its host build: every function checks after its
# calls that its array still holds its pattern, so two blocks live together
# that shared a byte would show in the results. The linked layout is checked
# too (e2e_check_blocks, with the assembly of a `-S` run of the same build):
# no two blocks live together overlap, none crosses a bank. Some seeds must
# cut the compiled stack into three or more psects.
#   calls_random.sh [n]
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
export E2E_CHIP=18F4620
last=${1:-12} first=${E2E_FIRST:-1} cut=0
for seed in $(seq "$first" "$last"); do
  name=calls$seed
  awk -v seed="$seed" -f "$e2e_src/gen_calls.awk" >"$dir/$name.c"
  e2e_quil18 "$name" "$dir/$name.c" "$e2e_src/target_support.c" || { echo "FAIL $name: quil18"; fail=1; continue; }
  mkdir -p "$dir/s"
  ASAN_OPTIONS=$e2e_asan "$bin/quil18" -Q "--chip=$E2E_CHIP" -S "-I$e2e_src" -DE2E_TARGET "--outdir=$dir/s" "--objdir=$dir/s" \
    "$dir/$name.c" "$e2e_src/target_support.c" >"$dir/s/$name.log" 2>&1 || { echo "FAIL $name: quil18 -S"; fail=1; continue; }
  got=$(e2e_run "$name" 5) || { echo "FAIL $name: run"; echo "$got"; fail=1; continue; }
  want=$(e2e_host "$dir/$name.c" 5) || { echo "FAIL $name: host build"; fail=1; continue; }
  check "$name: results" "$want" "$got"
  out=$(e2e_check_blocks "$name" "$dir/s/$name.as" 4 1) || { echo "$out"; fail=1; continue; }
  echo "$out"
  banks=$(printf '%s\n' "$out" | awk '{ print $5 }')
  [ "$banks" -ge 3 ] && cut=$((cut + 1))
done
[ "$cut" -gt 0 ] || { echo "FAIL no seed cut the stack into three or more banks"; fail=1; }
exit $fail
