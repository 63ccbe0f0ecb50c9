/* Compound assignments into array elements whose index is read once and has
 * an effect or a call: a volatile index of every width (x[vi] *= 3, x[vl]
 * *= 3, also through a pointer and a member), a quotient, remainder or
 * product of volatiles (l[vi % vj] *= 3, of a signed long: its product
 * calls the routine with the element's address), a call's result
 * (l[g()] *= 3), two indexes, a local array. Every operator that calls a
 * run-time routine (*=, /=, %=) at every width, and the in-line ones beside
 * them. The old value of a step through a volatile pointer ((*vp)++ read
 * as a value) of every width from two bytes. */
#include "e2e.h"

volatile i16 vi = 3, vj = 2;
volatile u8 vb = 9, vc = 4;
volatile i32 vl = 7, vm = 3;

u8 b[4] = { 10, 20, 30, 40 };
i8 c[4] = { -10, 20, -30, 40 };
u16 uw[4] = { 1000, 2000, 3000, 4000 };
i16 w[4] = { 100, -200, 300, -400 };
u24 t[4] = { 70000ul, 80000ul, 90000ul, 100000ul };
i32 l[4] = { 100000l, -200000l, 300000l, -400000l };
u32 ul[4] = { 100000ul, 200000ul, 300000ul, 400000ul };
i32 l2[3][4] = { { 1, -2, 3, -4 }, { 5, -6, 7, -8 }, { 9, -10, 11, -12 } };
struct rec { u8 k; i16 a[4]; i32 m[4]; } r = { 1, { 7, -8, 9, -10 }, { 11, -12, 13, -14 } };
struct rec *pr = &r;
u32 *volatile vpu = ul;
i16 *volatile vpw = w;
u24 *volatile vpt = t;
i16 *pw = w;
i32 *pl = l;

static u8 calls;
static u8 g(void) { calls++; return (u8)(vb & 3); }

void main(void)
{
  i32 loc[4];
  u8 i;
  loc[0] = 5; loc[1] = -6; loc[2] = 7; loc[3] = -8;
  /* a volatile index read once: 1- and 2-byte products */
  b[vi] *= 3;              CHECK8(b[3]);
  c[vi] *= 3;              CHECK8(c[3]);
  w[vi] *= 5;              CHECK16(w[3]);
  uw[vl - 6] *= 7;         CHECK16(uw[1]);
  pw[vi - 1] *= -3;        CHECK16(w[2]);
  pr->a[vi] *= 11;         CHECK16(r.a[3]);
  b[vl - 5] /= 3;          CHECK8(b[2]);
  w[vi] %= 7;              CHECK16(w[3]);
  /* a signed long product at an address holding a call */
  l[vi % vj] *= 3;         CHECK32(l[1]);
  l[vi / vj] *= -5;        CHECK32(l[1]);
  l[vb % vc] *= 7;         CHECK32(l[1]);
  l[vb / vc] *= 3;         CHECK32(l[2]);
  l[vl % vm] *= 9;         CHECK32(l[1]);
  l[vi * vj - 4] *= 11;    CHECK32(l[2]);
  l[vb - 9] *= 3;          CHECK32(l[0]);
  l[g()] *= -3;            CHECK32(l[1]); CHECK8(calls);
  l2[vb % vc][vi / vj] *= 5; CHECK32(l2[1][1]);
  loc[vi % vj] *= 13;      CHECK32(loc[1]);
  loc[vb - 6] *= -2;       CHECK32(loc[3]);
  pl[vi % vj + 1] *= 3;    CHECK32(l[2]);
  pr->m[vb / vc] *= 3;     CHECK32(r.m[2]);
  ul[vi % vj] *= 3;        CHECK32(ul[1]);
  /* the same addresses with the other routines and in-line operators */
  l[vi % vj] /= 7;         CHECK32(l[1]);
  l[vb / vc] %= 1000;      CHECK32(l[2]);
  l[vi % vj] += 3;         CHECK32(l[1]);
  t[vi % vj] *= 3;         CHECK24(t[1]);
  t[vb / vc] /= 7;         CHECK24(t[2]);
  w[vi % vj] *= 3;         CHECK16(w[1]);
  b[vb % vc] *= 3;         CHECK8(b[1]);
  CHECK32((*vpu)++);       CHECK32(ul[0]);
  CHECK16((*vpw)--);       CHECK16(w[0]);
  CHECK24((*vpt)++);       CHECK24(t[0]);
  vpu = ul + 3;
  CHECK32(-(*vpu)--);      CHECK32(ul[3]);
  for (i = 0; i < 4; i++) { CHECK32(l[i]); CHECK32(loc[i]); }
  done();
}
