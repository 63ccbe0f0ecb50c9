#!/usr/bin/env bash
# Runs one end-to-end kernel and compares it with its host build:
#   run_kernel.sh <kernel.c | kernel.as> <result bytes>
# A C kernel is compiled by premac, parsel and coriant (with E2E_DRIVER=1 the
# driver quil18 builds it) and is its own host twin; an assembly kernel's twin
# is the .c file beside it. The program runs in gpsim to _done; the bytes at
# _results must equal what the host build prints. Exit status 0 when they do, 1 when not, 77 when a tool is missing.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
kernel=${1:?kernel} count=${2:?result bytes}
name=$(basename "${kernel%.*}")
case ${E2E_DRIVER:-0}:$kernel in
  1:*.c)
    # One quil18 call builds the program with the run-time libraries (their integer routines, which the
    # rewrites call, included) and the driver's own start-up module.
    e2e_quil18 "$name" "$kernel" "$e2e_src/target_support.c" ||
      { echo "FAIL $name: quil18"; exit 1; }
    asm= host=$kernel ;;
  *.c)
    e2e_parse "$kernel" "$dir/$name.parsel" || { echo "FAIL $name: parse"; exit 1; }
    e2e_parse "$e2e_src/target_support.c" "$dir/target_support.parsel" || { echo "FAIL support: parse"; exit 1; }
    # The run-time routines the rewrites call come from the staged C library, as the driver takes them.
    rt=("$QUIL18_STAGE/lib/c.lpp")
    e2e_coriant "$dir/$name.as" "$dir/$name.parsel" "$dir/target_support.parsel" "${rt[@]}" ||
      { echo "FAIL $name: coriant"; exit 1; }
    asm=$dir/$name.as host=$kernel ;;
  *.as) asm=$kernel host=${kernel%.as}.c ;;
  *) echo "FAIL $kernel: not a .c or .as kernel"; exit 1 ;;
esac
[ -z "$asm" ] || e2e_link "$name" "$asm" || { echo "FAIL $name: build"; exit 1; }
got=$(e2e_run "$name" "$count") || { echo "FAIL $name: run"; echo "$got"; exit 1; }
want=$(e2e_host "$host" "$count") || { echo "FAIL $name: host build"; exit 1; }
check "$name: results" "$want" "$got"
exit $fail
