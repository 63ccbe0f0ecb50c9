#!/usr/bin/env bash
# F/isr_nest.c for NPAD 1 to 4: the main line and both interrupt levels pass
# ___lldiv's result straight into ___lmul's parameters, and each level's
# push() lays its own copy of ___lmul NPAD bytes above its copy of ___lldiv.
# Every build runs in gpsim against its host build; on each level (the main
# line, i1, i2) some NPAD must lay the two blocks 1 to 3 bytes apart (read
# from the symbol file), else the kernel no longer tests the copy there.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
k=$e2e_src/F/isr_nest.c
overlaid=()
e2e_parse "$e2e_src/target_support.c" "$dir/target_support.parsel" || { echo "FAIL support: parse"; exit 1; }
for n in 1 2 3 4; do
  name=isr_nest_$n
  e2e_defs=("-DNPAD=$n")
  e2e_parse "$k" "$dir/$name.parsel" 2>/dev/null || { echo "FAIL $name: parse"; fail=1; continue; }
  e2e_coriant "$dir/$name.as" "$dir/$name.parsel" "$dir/target_support.parsel" "$QUIL18_STAGE/lib/c.lpp" 2>/dev/null ||
    { echo "FAIL $name: coriant"; fail=1; continue; }
  e2e_link "$name" "$dir/$name.as" || { echo "FAIL $name: build"; fail=1; continue; }
  for level in "" i1 i2; do
    lo=$(e2e_sym "$name" "?${level}___lldiv") hi=$(e2e_sym "$name" "?${level}___lmul")
    [ -n "$lo" ] && [ -n "$hi" ] || { echo "FAIL $name: no ?${level}___lldiv or ?${level}___lmul"; fail=1; continue; }
    gap=$((16#$hi - 16#$lo))
    [ $gap -gt 0 ] && [ $gap -lt 4 ] && overlaid+=("${level:-main}")
  done
  got=$(e2e_run "$name" 16) || { echo "FAIL $name: run"; echo "$got"; fail=1; continue; }
  want=$(e2e_host "$k" 16) || { echo "FAIL $name: host build"; fail=1; continue; }
  check "$name: results" "$want" "$got"
done
for level in main i1 i2; do
  case " ${overlaid[*]} " in
    *" $level "*) ;;
    *) echo "FAIL $level: no NPAD lays ___lmul's block 1 to 3 bytes above ___lldiv's"; fail=1 ;;
  esac
done
exit $fail
