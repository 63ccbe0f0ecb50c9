/* Computed addresses converted to integers (each stopped with 1137 before):
 * (u16)(w + i), (u32)&c[i], (u8)&w[i], (u16)&r[i].b, (u16)&m[i][j] of RAM
 * arrays and of arrays in program memory, stored, passed, compared and
 * subtracted. The addresses themselves differ between the host and the
 * target, so each row checks what C fixes: the distance from the array's
 * own address converted alike, and equality with the same address by a
 * constant index (which the assembler computes); a pointer variable
 * converted alike, and an array's address converted and subtracted or
 * negated. D/addrint_wide includes
 * this file after a table that makes pointers to program memory 2 bytes. */
#include "e2e.h"

/* The host's addresses are wider than the target's: cut to the bits the
 * target has (the target converts the pointer as C says). */
#ifdef E2E_TARGET
#define A8(p) ((u8)(p))
#define A16(p) ((u16)(p))
#define A32(p) ((u32)(p))
#define A24(p) ((u24)(p))
#else
#include <stdint.h>
#define A8(p) ((u8)(uintptr_t)(p))
#define A16(p) ((u16)(uintptr_t)(p))
#define A32(p) ((u32)(uintptr_t)(p))
#define A24(p) ((u24)(uintptr_t)(p))
#endif

struct P { i16 b; i16 c; u8 a[2]; };   /* no padding on the host either */

static i16 rw[12];
static struct P rp[4];
static u8 rm[3][5];
static const i16 cw[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
static const struct P cp[4] = { { 1, 2, { 3 } }, { 4, 5, { 6 } } };
static const u8 cm[3][5] = { { 1 }, { 2 }, { 3 } };

volatile i16 vi = 3;
volatile u8 vj = 2;
u16 got;

static u16 dist(u16 a, u16 b) { return (u16)(a - b); }
static u32 ldist(u32 a, u32 b) { return a - b; }

static void ram(i16 i, u8 j)
{
  u16 a = A16(rw + i);
  CHECK16(dist(a, A16(rw)));
  CHECK8(A16(&rw[i]) == a);
  CHECK8(A16(rw + vi) == A16(rw + 3));
  CHECK32(ldist(A32(&rw[j]), A32(rw)));
  CHECK8((u8)(A8(&rw[i]) - A8(rw)));
  got = A16(&rp[j].c);
  CHECK16(dist(got, A16(rp)));
  CHECK8(A16(&rp[vj].c) == A16(&rp[2].c));
  CHECK16(dist(A16(&rm[i % 3][j]), A16(rm)));
  CHECK8(A16(&rm[vj][vi]) == A16(&rm[2][3]));
}

static void rom(i16 i, u8 j)
{
  u16 a = A16(cw + i);
  CHECK16(dist(a, A16(cw)));
  CHECK8(A16(&cw[i]) == a);
  CHECK8(A16(cw + vi) == A16(cw + 3));
  CHECK32(ldist(A32(&cw[j]), A32(cw)));
  CHECK8((u8)(A8(&cw[i]) - A8(cw)));
  got = A16(&cp[j].c);
  CHECK16(dist(got, A16(cp)));
  CHECK8(A16(&cp[vj].c) == A16(&cp[2].c));
  CHECK16(dist(A16(&cm[i % 3][j]), A16(cm)));
  CHECK8(A16(&cm[vj][vi]) == A16(&cm[2][3]));
  CHECK16(cw[(A16(&cw[i]) - A16(cw)) / 2]);
}

/* A pointer variable converted: a 1-byte pointer to program memory (in
 * this file; 2 bytes in D/addrint_wide) converted to 3 or 4 bytes gave its
 * offset alone, without the start of the constants' psect. */
static void held(u8 j)
{
  const i16 *q = cw + j;
  const i16 *n = j > 100 ? cw : 0;
  i16 *p = rw + j;
  u32 a = A32(q);
  CHECK32(a - A32(cw));
  CHECK8(A32(q) == A32(cw) + 2u * j);
  CHECK8(A16(q) == A16(cw) + 2u * j);
  CHECK8(A32(n) == 0);
  CHECK24(A24(q) - A24(cw));
  CHECK8(A24(n) == 0);
  CHECK32(A32(p) - A32(rw));
  CHECK32(A32(q) - A32(&cw[2]));
  CHECK16(A16(q) - A16(&cw[2]));
  CHECK16((u16)(5u - A16(cw)) + A16(q));
  CHECK32(-A32(rw) + A32(p));
}

void main(void)
{
  held(3);
  held(0);
  ram(3, 2);
  ram(5, 0);
  rom(3, 2);
  rom(11, 3);
  vi = 0;
  vj = 0;
  ram(0, 1);
  rom(0, 1);
#ifdef ADDRINT_WIDE
  CHECK8(wide_table[vj + 298]);
#endif
  done();
}
