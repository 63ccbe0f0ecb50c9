/* A compound assignment of 2 bytes or more into a target with an effect,
 * read as a value: x = (*p++ += v). The pointer steps once; the value is the
 * target's new one. Words, 24- and 32-bit values, a volatile target, a
 * target picked by a call's result. */
#include "e2e.h"

u16 w[4] = { 1000, 2000, 65000u, 7 };
i24 t[3] = { 100000, -5, 8388000 };
u32 l[3] = { 0x01020304ul, 0xFFFFFFFFul, 77 };
volatile u16 vw[2] = { 5, 6 };
u8 calls;

u8 pick(u8 i)
{
  calls++;
  return i;
}

void main(void)
{
  u16 *p = w;
  i24 *q = t;
  u32 *r = l;
  volatile u16 *v = vw;
  u16 x;
  i24 y;
  u32 z;
  x = (*p++ += 300);
  CHECK16(x);
  x = (*p++ -= 2500);
  CHECK16(x);
  x = (*p++ ^= 0x0F0F);
  CHECK16(x);
  CHECK16(U16(p - w));
  y = (*q++ += 900000);
  CHECK24(y);
  y = (*q++ |= 0x10);
  CHECK24(y);
  z = (*r++ += 0x00FF00FFul);
  CHECK32(z);
  z = (*r++ &= 0x0F0F0F0Ful);
  CHECK32(z);
  z = (l[pick(2)] += 0x12345ul);
  CHECK32(z);
  CHECK8(calls);
  x = (*v++ += 10);
  CHECK16(x);
  CHECK16(U16(v - vw));
  for (x = 0; x < 4; x++)
    CHECK16(w[x]);
  for (x = 0; x < 3; x++) {
    CHECK24(t[x]);
    CHECK32(l[x]);
  }
  CHECK16(vw[0]);
  CHECK16(vw[1]);
  done();
}
