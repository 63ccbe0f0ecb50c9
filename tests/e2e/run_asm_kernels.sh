#!/usr/bin/env bash
# The end-to-end harness proved on hand-written assembly kernels: each
# asm/<name>.as is linked with the tests' start-up module, run in gpsim to
# _done, and the bytes at _results must equal what its host twin
# asm/<name>.c prints when built with gcc.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
for as in "$e2e_src"/asm/*.as; do
  name=$(basename "$as" .as)
  count=13
  e2e_link "$name" "$as" || { echo "FAIL $name: build"; fail=1; continue; }
  got=$(e2e_run "$name" "$count") || { echo "FAIL $name: run"; echo "$got"; fail=1; continue; }
  want=$(e2e_host "$e2e_src/asm/$name.c" "$count") || { echo "FAIL $name: host build"; fail=1; continue; }
  check "$name: results" "$want" "$got"
done
exit $fail
