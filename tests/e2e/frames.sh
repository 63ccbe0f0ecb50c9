#!/usr/bin/env bash
# The compiled stack of two kernels as the linker and the code generator laid
# it out: A/calls.c (a deep call tree, in one psect) and D/chain.c (a chain
# of functions whose blocks are live together and pass a bank, in three
# psects, and an interrupt handler), both for the 18F452, read from the
# symbol file and the FNSIZE, FNCALL and FNROOT lines (e2e_check_blocks): no
# two blocks live together share a byte, no block crosses a bank, and blocks
# never live together are overlaid.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need srec_cat
e2e_parse "$e2e_src/target_support.c" "$dir/target_support.parsel" 2>/dev/null
for k in A/calls D/chain; do
  name=$(basename $k)
  e2e_parse "$e2e_src/$k.c" "$dir/$name.parsel" 2>/dev/null || { echo "FAIL $name: parse"; fail=1; continue; }
  e2e_coriant "$dir/$name.as" "$dir/$name.parsel" "$dir/target_support.parsel" "$QUIL18_STAGE/lib/c.lpp" 2>"$dir/err" ||
    { echo "FAIL $name: coriant"; grep -v '(355)\|(75[0-9])\|^\s' "$dir/err"; fail=1; continue; }
  e2e_link "$name" "$dir/$name.as" >"$dir/link.txt" 2>&1 || { echo "FAIL $name: link"; cat "$dir/link.txt"; fail=1; continue; }
  case $name in
    calls) check_contains "map lists the parameter psect" "$dir/calls.map" rparam
           e2e_check_blocks calls "$dir/calls.as" 5 1 1 || fail=1 ;;
    chain) e2e_check_blocks chain "$dir/chain.as" 8 3 1 || fail=1 ;;
  esac
done
exit $fail
