/* 24- and 32-bit comparisons at their edges (signed and unsigned), shifts
 * and compound shifts by constants and by variable counts, and short long
 * arithmetic with widening and narrowing between every pair of widths. */
#include "e2e.h"

/* Equal indexes hold the same bits in the signed and unsigned tables of a width, so one pair of
   patterns is ordered both ways at once. */
u32 uv[6] = { 0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF };
/* The minimum is written as a difference because 0x80000000 does not fit a signed 32-bit constant. */
i32 sv[6] = { 0, 1, 0x7FFFFFFF, -0x7FFFFFFF - 1, -2, -1 };
u24 tv[4] = { 0, 0x7FFFFF, 0x800000, 0xFFFFFF };
i24 stv[4] = { 0, 0x7FFFFF, -0x800000, -1 };
u8 counts[5] = { 0, 1, 8, 17, 31 };

/* Bits 0 to 3 and 7 come from the signed pair, 4 to 6 from the unsigned one: -2 against 0 gives
   0xA9, less when signed but greater when unsigned. */
u8 order32(i32 a, i32 b, u32 c, u32 d)
{
  u8 r = 0;
  if (a < b) r |= 1;
  if (a >= b) r |= 2;
  if (a > b) r |= 4;
  if (a <= b) r |= 8;
  if (c < d) r |= 16;
  if (c > d) r |= 32;
  if (c == d) r |= 64;
  if (a != b) r |= 128;
  return r;
}

u8 order24(i24 a, i24 b, u24 c, u24 d)
{
  u8 r = 0;
  if (a < b) r |= 1;
  if (a >= b) r |= 2;
  if (a > b) r |= 4;
  if (a <= b) r |= 8;
  if (c < d) r |= 16;
  if (c > d) r |= 32;
  if (c == d) r |= 64;
  if (a != b) r |= 128;
  return r;
}

void main(void)
{
  u8 i, j, n;
  u32 u;
  i32 s;
  u24 t;
  i24 st;
  for (i = 0; i < 6; i++)
    for (j = 0; j < 6; j += 2)
      CHECK8(order32(sv[i], sv[j], uv[i], uv[j]));
  for (i = 0; i < 4; i++)
    for (j = 1; j < 4; j += 2)
      CHECK8(order24(stv[i], stv[j], tv[i], tv[j]));
  if (uv[3] > 0x7FFFFFFF) CHECK8(1);
  if (sv[3] < -0x7FFFFFFF) CHECK8(2);
  if (sv[4] < 0) CHECK8(3);
  for (i = 0; i < 5; i++) {
    n = counts[i];
    /* Only the low byte is kept: 0xEF, 0xDE, then 0 once n reaches 8. */
    CHECK8(U8(0x89ABCDEF << n));
    u = 0x89ABCDEF;
    CHECK32(u >> n);
    s = -0x12345678;
    CHECK32(s >> n);
    u <<= n;
    CHECK32(u);
    s >>= n;
    CHECK32(s);
  }
  u = 0x89ABCDEF;
  CHECK32(u >> 8);
  CHECK32(u >> 24);
  CHECK32(U32(u << 16));
  CHECK32(I32(u) >> 20);
  /* A rotate left by 5, giving 0x3579BDF1. */
  CHECK32(U32((u << 5) | (u >> 27)));
  /* 24-bit arithmetic and conversions */
  t = tv[1];
  t += 1;
  CHECK24(t);
  /* 0x800000 times 3 is 0x1800000, which drops back to 0x800000 in 24 bits. */
  t = U24(t * 3);
  CHECK24(t);
  st = stv[2];
  st = I24(st - 1);
  CHECK24(st);
  /* Division truncates toward zero, so the quotient is -1198372 and the remainder below is -4. */
  st = I24(stv[2] / 7);
  CHECK24(st);
  st = I24(stv[2] % 7);
  CHECK24(st);
  t = U24(tv[3] / 10);
  CHECK24(t);
  /* The signed source extends its sign to 0xFF800000, while the unsigned one below fills with
     zeros. */
  s = stv[2];
  CHECK32(s);
  u = tv[3];
  CHECK32(u);
  st = I24(sv[4]);
  CHECK24(st);
  t = U24(uv[2]);
  CHECK24(t);
  st = (i16)-300;
  CHECK24(st);
  t = (u16)60000;
  CHECK24(t);
  st = (i8)-3;
  CHECK24(st);
  CHECK16(I16(stv[2] >> 8));
  CHECK8(U8(tv[1] >> 16));
  done();
}
