#!/usr/bin/env bash
# Null beside 3-byte pointers: the romfar tables (two of 30800 bytes) make
# every pointer to them 3 bytes on the 18F4620, bit 23 marking a RAM address.
# A null 2-byte RAM pointer converted to such a pointer (stored, passed,
# compared) must stay null, not become a RAM address with bit 23 set; a
# 1-byte pointer that only ever holds null, or a 1-byte access pointer,
# stored into or compared with a 3-byte pointer is widened first, not read
# as three bytes of which two belong to the frame of an earlier call
# (dirty). The kernel (written here, its tables too large to keep as a file)
# runs in gpsim on the 18F4620 against its host build.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gcc srec_cat
export E2E_CHIP=18F4620
k=$dir/null24.c
{ e2e_rom_tables; cat <<'KERNEL'
#ifndef E2E_TARGET
#define near
#endif
u8 ram[6];
near u8 near_v;
const u8 *mp;
const u8 *marr[2];
const u8 *aset;
u8 *rp;
static void fill(void *p, u8 n) { u8 *b = (u8 *)p; while (n--) *b++ = 0xA5; }
static void dirty(void) { volatile u8 junk[40]; u8 i; for (i = 0; i < 40; i++) junk[i] = 0xA5; }
static u8 bytes_zero(void *p, u8 n) { u8 *b = (u8 *)p; u8 k = 1; while (n--) if (*b++) k = 0; return k; }
static u8 isnull(const u8 *p) { return p == 0; }
/* A 2-byte RAM pointer, null or not, into 3-byte ones. */
static u8 ram16(u8 k) {
  u8 *a = k ? ram + k : 0;
  const u8 *m = k == 2 ? t1 : a;
  rp = k > 1 ? ram : 0;
  mp = rp;
  return (u8)((m == 0) + 2 * (mp == 0) + 4 * isnull(a) + 8 * isnull(rp) + 16 * (m == a) + 32 * (a == m) +
              64 * !mp + 128 * (mp == rp));
}
/* A null-only 1-byte pointer and a 1-byte access pointer beside 3-byte ones. */
static u8 ram8(u8 k) {
  u8 *n = 0;
  u8 *a = &near_v;
  const u8 *m;
  m = n; aset = a; marr[1] = n;
  if (k == 2) a = 0;
  return (u8)((m == 0) + 2 * (aset == &near_v) + 4 * (marr[1] == 0) + 8 * (aset == a) + 16 * (a == aset) +
              32 * (marr[0] == n) + 64 * (n == marr[0]) + 128 * (n == m));
}
static u8 cmp3(u8 k) {
  const u8 *l0 = 0;
  u8 *a = k ? &near_v : 0;
  u8 *n = 0;
  const u8 *m = k & 1 ? t1 + k : ram + k;
  return (u8)((l0 == m) + 2 * (m == l0) + 4 * (m == a) + 8 * (a == m) + 16 * (m != n) + 32 * (n != m) +
              64 * (l0 == marr[1]) + 128 * (marr[0] == n));
}
static u8 store3(const u8 *p, u8 k) {
  const u8 *l;
  static const u8 *s = 0;
  u8 r = 0;
  fill(&l, sizeof l); fill(&p, sizeof p);
  l = 0; p = 0;
  r |= bytes_zero(&l, sizeof l) | bytes_zero(&p, sizeof p) << 1;
  r |= (l == marr[1]) << 2;
  r |= (s == 0) << 3;
  if (k) s = t1 + 4;
  marr[1] = 0;
  r |= bytes_zero(&marr[1], sizeof marr[1]) << 4;
  r |= (p == mp) << 5;
  return r;
}
void main(void) {
  u8 i;
  for (i = 0; i < 3; i++) { dirty(); CHECK8(ram16(i)); }
  marr[0] = t2;
  for (i = 0; i < 3; i++) { dirty(); CHECK8(ram8(i)); }
  marr[0] = 0;
  dirty(); CHECK8(ram8(0));
  marr[0] = t2 + 7; marr[1] = ram + 2;
  for (i = 0; i < 4; i++) { dirty(); CHECK8(cmp3(i)); }
  fill(marr, sizeof marr);
  marr[0] = 0; marr[1] = t1; mp = 0;
  dirty(); CHECK8(store3(t2, 1));
  dirty(); CHECK8(store3(ram, 0));
  dirty(); CHECK8(cmp3(0));
  CHECK8(marr[1] == 0);
  mp = t2 + 3; aset = t1 + 9;
  CHECK8(*mp + *aset);
  done();
}
KERNEL
} >"$k"
e2e_rom_kernel null24 "$k"
exit $fail
