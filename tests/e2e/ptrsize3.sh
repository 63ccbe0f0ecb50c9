#!/usr/bin/env bash
# sizeof over 3-byte pointers: two ROM tables of 30800 bytes each are more
# constant data than mediumconst holds beside the RAM of an 18F4620, so every
# pointer to them has three bytes, and so do the elements of arrays and the
# members of records that hold them. The kernel (written here, its tables too
# large to keep as a file) counts elements by sizeof of the array over sizeof
# of an element (global, initialised, local, member and mixed RAM/ROM arrays,
# sizeof *pp), clears and copies arrays, records and single members with
# memset and memcpy by sizeof (a guard byte beside each stays), also by sizes
# kept in initialised variables, and copies and passes records of such
# pointers by value. It runs in gpsim on the
# 18F4620 against its host build; no result is a size itself, which the
# host's pointers do not share. With 2 bytes an element, a count came out 7
# for 5 elements and a memset by sizeof left the third bytes standing.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gcc
k=$dir/ptrsize.c
{ e2e_rom_tables; cat <<'KERNEL'
#include <string.h>
const u8 *tab[5];
const u8 *itab[] = { t1 + 1, t2 + 30700, t1 + 29999, t2 + 2 };
struct rec { u8 a; const u8 *p; u8 b; const u8 *q; };
struct rec recs[3];
struct rec irec[] = { { 1, t1 + 100, 2, t2 + 200 }, { 3, t2 + 300, 4, t1 + 400 } };
struct box { const u8 *ptrs[3]; u8 guard; };
struct box bx;
u8 ram[8];
const u8 *mtab[] = { ram + 1, t1 + 2, ram + 5, t2 + 9, t1 + 7 };
u16 tbytes = sizeof tab;
u16 sizes[] = { sizeof recs, sizeof recs[1].p, sizeof mtab / sizeof mtab[0] };
const u8 count = sizeof itab / sizeof itab[0];
u8 nz(const u8 *p, u16 n) { u8 c = 0; while (n--) c += *p++ != 0; return c; }
u16 heads(const u8 **pp, u8 n) { u16 s = 0; while (n--) s += **pp++; return s; }
u8 sumrec(struct rec r) { return r.a + r.b + *r.p + *r.q; }
struct rec pick(u8 i) { return irec[i]; }
void main(void) {
  u8 i; const u8 **pp; struct rec r; const u8 *loc[6]; u8 n;
  CHECK8(sizeof tab / sizeof tab[0]); CHECK8(sizeof itab / sizeof *itab);
  CHECK8(sizeof recs / sizeof recs[0]); CHECK8(sizeof irec / sizeof irec[0]);
  CHECK8(sizeof bx.ptrs / sizeof bx.ptrs[0]); CHECK8(sizeof mtab / sizeof mtab[0]);
  CHECK8(sizeof loc / sizeof loc[0]);
  for (i = 0; i < sizeof tab / sizeof tab[0]; i++) tab[i] = (i & 1 ? t2 : t1) + 6000u * i + i;
  for (i = 0; i < sizeof tab / sizeof tab[0]; i++) CHECK8(*tab[i]);
  CHECK16(heads(tab, sizeof tab / sizeof tab[0]));
  CHECK16(heads(itab, sizeof itab / sizeof itab[0]));
  for (i = 0; i < 8; i++) ram[i] = 40 + i * 9;
  CHECK16(heads(mtab, sizeof mtab / sizeof mtab[0]));
  for (pp = itab; pp < itab + sizeof itab / sizeof *pp; pp++) CHECK8((*pp)[1]);
  n = sizeof loc / sizeof loc[0];
  for (i = 0; i < n; i++) loc[i] = tab[i % 5];
  memcpy(loc, itab, sizeof itab);
  CHECK16(heads(loc, n));
  memset(tab, 0, sizeof tab);
  CHECK8(nz((const u8 *)tab, sizeof tab));
  for (i = 0; i < 5; i++) CHECK8(tab[i] == 0);
  pp = loc + 1;
  memset(pp, 0, 2 * sizeof *pp);
  for (i = 0; i < n; i++) CHECK8(loc[i] == 0);
  bx.guard = 0x5A;
  for (i = 0; i < 3; i++) bx.ptrs[i] = (i & 1 ? t1 : t2) + 11u * i;
  CHECK16(heads(bx.ptrs, 3));
  memset(bx.ptrs, 0, sizeof bx.ptrs);
  CHECK8(bx.guard); CHECK8(bx.ptrs[2] == 0);
  for (i = 0; i < sizeof recs / sizeof recs[0]; i++) {
    recs[i].a = i; recs[i].p = (i & 1 ? t2 : t1) + 9u * i; recs[i].b = 7; recs[i].q = (i & 1 ? t1 : t2) + 50u * i;
  }
  for (i = 0; i < 3; i++) CHECK8(sumrec(recs[i]));
  recs[0] = recs[2];
  CHECK8(sumrec(recs[0]));
  r = pick(1); CHECK8(sumrec(r)); CHECK8(r.a); CHECK8(*r.p);
  memcpy(&r, &recs[1], sizeof r);
  CHECK8(sumrec(r));
  memset(&r.p, 0, sizeof r.p);
  CHECK8(r.p == 0); CHECK8(r.b); CHECK8(*r.q);
  memcpy(&recs[2], &irec[0], sizeof recs[2]);
  CHECK8(sumrec(recs[2]));
  memset(recs, 0, sizeof recs);
  CHECK8(nz((const u8 *)recs, sizeof recs));
  memset(&r, 0, sizeof(struct rec));
  CHECK8(nz((const u8 *)&r, sizeof r));
  for (i = 0; i < 2; i++) CHECK8(sumrec(irec[i]));
  for (i = 0; i < 5; i++) tab[i] = (i & 1 ? t1 : t2) + 300u * i;
  memset(tab, 0, tbytes);
  CHECK8(nz((const u8 *)tab, sizeof tab));
  recs[1] = irec[1];
  memset(&recs[1].p, 0, sizes[1]);
  CHECK8(recs[1].p == 0); CHECK8(recs[1].b); CHECK8(*recs[1].q);
  memset(recs, 0, sizes[0]);
  CHECK8(nz((const u8 *)recs, sizeof recs));
  CHECK8(sizes[2]); CHECK8(count);
  done();
}
KERNEL
} >"$k"
export E2E_CHIP=18F4620
e2e_rom_kernel ptrsize "$k"
exit $fail
