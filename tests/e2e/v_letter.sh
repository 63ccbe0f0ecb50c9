#!/usr/bin/env bash
# The V letter of coriant's -O option: without bit 0x02 each statement is
# fitted to the registers, and the path to its first call marked, before the
# blocks are built; with it (every bit set by default) that check is left out.
# Kernels holding pointers in file-select pairs around calls, record copies
# and accesses through other pointers, and known constants across blocks,
# are built with V values that differ only in bit 0x02: each pair gives the
# same assembly, and the builds without the bit run in gpsim against their
# host builds. A value without bits 0x04 and 0x08 as well (blocks ended only
# where a statement's registers hold all of allreg, candidates' blocks not
# labelled again) must still give the host's results.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
# pairs: with the bit, without it
pairs="default:0x7d 0x7b:0x79 0x77:0x75 0x73:0x71"
for k in C/heldpair C/ptrwalk C/strings A/known A/reloads; do
  n=$(basename "$k")
  for p in $pairs; do
    with=${p%%:*} without=${p##*:}
    asms=
    for v in "$with" "$without"; do
      opts=
      [ "$v" = default ] || opts=-OV$v
      E2E_CORIANT_OPTS=$opts KEEP=1 bash "$e2e_src/run_kernel.sh" "$e2e_src/$k.c" 200 >"$dir/run.log" 2>&1 ||
        { echo "FAIL $k V=$v"; grep -v '^\s*\^\|(355)\|(75[0-9])\|^keeping' "$dir/run.log" | tail -5; fail=1; }
      work=$(sed -n 's/^keeping //p' "$dir/run.log")
      [ -n "$work" ] && [ -f "$work/$n.as" ] && cp "$work/$n.as" "$dir/$n-$v.as"
      [ -n "$work" ] && rm -rf "$work"
      asms="$asms $dir/$n-$v.as"
    done
    set -- $asms
    if [ -f "$1" ] && [ -f "$2" ]; then
      cmp -s "$1" "$2" || { echo "FAIL $k: V=$with and V=$without give different assembly"; diff "$1" "$2" | head -10; fail=1; }
    else
      echo "FAIL $k V=$with/$without: no assembly"; fail=1
    fi
  done
done
exit $fail
