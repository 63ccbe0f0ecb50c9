#!/usr/bin/env bash
# The end-to-end harness proved on hand-written assembly kernels: each
# asm/<name>.as is linked with the tests' start-up module (and, when there is
# an asm/<name>.data.c, with that module and target_support.c compiled by
# coriant with the options on its first line after "coriant:"), run in gpsim
# to _done, and the bytes at _results must equal what its host twin
# asm/<name>.c prints when built with gcc (as many bytes as the kernel's
# "; results: n" line says).
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
for as in "$e2e_src"/asm/*.as; do
  name=$(basename "$as" .as)
  count=$(sed -n 's/^; results: *//p' "$as" | head -1)
  modules=("$as")
  data=${as%.as}.data.c
  if [ -f "$data" ]; then
    read -r -a options < <(sed -n '1s/.*coriant: *//p' "$data")
    e2e_parse "$data" "$dir/$name.data.parsel" 2>/dev/null &&
      e2e_parse "$e2e_src/target_support.c" "$dir/support.parsel" 2>/dev/null &&
      e2e_coriant "$dir/$name.data.as" -W9 "${options[@]}" "$dir/$name.data.parsel" "$dir/support.parsel" ||
      { echo "FAIL $name: coriant"; fail=1; continue; }
    modules+=("$dir/$name.data.as")
  fi
  e2e_link "$name" "${modules[@]}" || { echo "FAIL $name: build"; fail=1; continue; }
  got=$(e2e_run "$name" "$count") || { echo "FAIL $name: run"; echo "$got"; fail=1; continue; }
  want=$(e2e_host "$e2e_src/asm/$name.c" "$count") || { echo "FAIL $name: host build"; fail=1; continue; }
  check "$name: results" "$want" "$got"
done
exit $fail
