/* Truth values as operands: comparisons compared with comparisons, double
 * negations, & and | of comparisons one of which holds a call, in branches
 * and as values; the address of an object tested against 0; rotates of
 * bytes and words by constants (x << n | x >> (w - n)). */
#include "e2e.h"

volatile i16 vi[6] = { -3, 0, 1, 2, 300, -300 };
volatile u8 vb[4] = { 0, 1, 0x80, 0xFF };
u8 calls;
i16 g16;

i16 one_of(i16 x)
{
  calls++;
  return x & 1;
}

u8 truth_branches(i16 a, i16 b, u8 c, u8 d)
{
  u8 r = 0;
  if ((a > b) == (c > d)) r |= 1;
  if ((!!a) != (!!b)) r |= 2;
  if ((!!c) == (!!d)) r |= 4;
  if ((a == 1) & (one_of(b) == 1)) r |= 8;
  if ((c != 0) | (one_of(a) == 0)) r |= 16;
  if (!((a < 0) ^ (b < 0))) r |= 32;
  if (((0 || c) & one_of(a) >= 0) <= 1) r |= 64;
  if ((a <= b) != (c <= d)) r |= 128;
  return r;
}

u8 truth_values(i16 a, i16 b, u8 c, u8 d)
{
  u8 r;
  r = (u8)((a > b) == (c > d));
  r |= (u8)(((!!a) != (!!c)) << 1);
  r |= (u8)(((a == 1) & (one_of(b) == 1)) << 2);
  return r;
}

u8 addresses(void)
{
  i16 local;
  u8 r = 0;
  local = 1;
  if (&local == 0) r |= 1;
  if (&local != 0) r |= 2;
  if (&g16 == 0) r |= 4;
  if (&g16 != 0) r |= 8;
  return U8(r + local);
}

void main(void)
{
  u8 i, j;
  u8 b;
  u16 w;
  for (i = 0; i < 6; i++)
    for (j = 0; j < 6; j += 2) {
      CHECK8(truth_branches(vi[i], vi[j], vb[i & 3], vb[j & 3]));
      CHECK8(truth_values(vi[j], vi[i], vb[(i + 1) & 3], vb[j & 3]));
    }
  CHECK8(calls);
  CHECK8(addresses());
  b = vb[2] | 0x35;
  b = b << 1 | b >> 7;
  CHECK8(b);
  b = b >> 3 | b << 5;
  CHECK8(b);
  w = (u16)vi[4] | 0x8001;
  w = w << 1 | w >> 15;
  CHECK16(w);
  w = w << 5 | w >> 11;
  CHECK16(w);
  w = w >> 1 | w << 15;
  CHECK16(w);
  w = w >> 9 | w << 7;
  CHECK16(w);
  done();
}
