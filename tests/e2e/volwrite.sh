#!/usr/bin/env bash
# Compound assignments that leave a volatile object as it is (v ^= 0,
# v += 0, v &= all ones, v *= 1, v <<= 0, v /= 1) still read and write it
# once, byte by byte: the abstract machine accesses a volatile object as
# written, and a port or flag register takes the write. gpsim logs every
# read and write of the objects' bytes from _main to _done (`log r`,
# `log w`); each byte must be read and written exactly as many times as the
# statements name its object (gpsim 0.31 logs no read for addwf, so the
# kernel writes none: s.a ^= 0, not += 0). Built by the driver for the
# 18F4620, also checked against the host build for the values; a volatile
# bit variable takes the same statements (they stopped with 1137).
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gcc srec_cat
export E2E_CHIP=18F4620
k=$dir/volwrite.c
cat >"$k" <<'KERNEL'
#include "e2e.h"
volatile i32 g = 0x12345678L;    /* 6 statements */
volatile u8 b = 7;               /* 3 */
volatile i16 w = -2;             /* 2 */
volatile u24 t = U24(0x0A0B0C);  /* 2 */
volatile i32 *p = &g;
struct rec { u8 a; i16 m; };
volatile struct rec s = { 1, 0x1234 };   /* s.a 1, s.m 1 */
volatile i16 *const volatile wp = &w;    /* read once by *wp |= 0 */
volatile u8 mark;
#ifdef E2E_TARGET
volatile bit vb;
#else
volatile u8 vb;
#endif
void main(void)
{
  g ^= 0;
  b |= 0;
  *p += 0;
  w &= 0xFFFF;
  g *= 1;
  t -= 0;
  g <<= 0;
  b /= 1;
  s.m |= 0;
  s.a ^= 0;
  g >>= 0;
  t ^= 0;
  *wp |= 0;
  b = b;
  g &= 0xFFFFFFFFul;
  mark = 1;
  vb = 1;
  vb |= 0;
  vb &= 1;
  vb ^= 0;
  CHECK8(vb);
  vb &= 0;
  vb ^= 0;
  CHECK8(vb);
  vb |= 1;
  vb ^= 1;
  vb ^= 1;
  CHECK8(vb);
  CHECK32(g);
  CHECK8(b);
  CHECK16(w);
  CHECK24(t);
  CHECK8(s.a);
  CHECK16(s.m);
  done();
}
KERNEL
e2e_quil18 volwrite "$k" "$e2e_src/target_support.c" || { echo "FAIL volwrite: quil18"; exit 1; }
got=$(e2e_run volwrite 16) || { echo "FAIL volwrite: run"; echo "$got"; exit 1; }
want=$(e2e_host "$k" 16) || { echo "FAIL volwrite: host build"; exit 1; }
check "volwrite: results" "$want" "$got"

# The accesses from _main to the store into mark (the checks after it read the objects again).
main_at=$(e2e_sym volwrite _main) done_at=$(e2e_sym volwrite _done) mark_at=$(e2e_sym volwrite _mark)
[ -n "$main_at" ] && [ -n "$done_at" ] && [ -n "$mark_at" ] || { echo "FAIL volwrite: no _main, _done or _mark"; exit 1; }
# Counts per object: bytes, reads and writes each byte must see.
objects="_g 4 6 _b 1 3 _w 2 2 _t 3 2 _s 3 1"
{
  set -- $objects
  while [ $# -gt 0 ]; do
    at=$((16#$(e2e_sym volwrite "$1")))
    for ((i = 0; i < $2; i++)); do printf 'log r 0x%X\nlog w 0x%X\n' $((at + i)) $((at + i)); done
    shift 3
  done
  printf 'log w 0x%X\n' $((16#$mark_at))
} | e2e_gpsim_log volwrite "$main_at" "$done_at" || exit 1
# Everything logged up to the store into mark belongs to the statements.
m=$((16#$mark_at))
mark_name=$(printf 'REG%03X(0x%04X)' $m $m)
grep -q "to $mark_name" "$dir/volwrite.log" || { echo "FAIL volwrite: no store into mark in the log"; exit 1; }
awk -v r="$mark_name" 'index($0, "to " r) { exit } { print }' "$dir/volwrite.log" >"$dir/volwrite.stmts"
set -- $objects
while [ $# -gt 0 ]; do
  at=$((16#$(e2e_sym volwrite "$1")))
  for ((i = 0; i < $2; i++)); do
    reg=$(printf 'REG%03X(0x%04X)' $((at + i)) $((at + i)))
    reads=$(grep -c "Read: .* from $reg" "$dir/volwrite.stmts")
    writes=$(grep -c "Wrote: .* to $reg" "$dir/volwrite.stmts")
    check "$1+$i reads" "$3" "$reads"
    check "$1+$i writes" "$3" "$writes"
  done
  shift 3
done
exit $fail
