/* Tables of 32- and 24-bit values: sums, the largest and smallest element
 * (signed and unsigned), elements updated in place through an index and
 * through a pointer, 32-bit arguments and results, and a running product. */
#include "e2e.h"

i32 sdata[8] = { 100000, -250000, 0x7FFFFFF0, -0x7FFFFFF0, 0, -1, 123456789, -98765 };
u32 udata[8] = { 1, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x10000, 0xFFFF, 0xDEADBEEF, 42 };
u24 tdata[4] = { 0xFFFFFF, 0x123456, 1, 0x800000 };

i32 smax(const i32 *p, u8 n)
{
  i32 m = p[0];
  u8 i;
  for (i = 1; i < n; i++)
    if (p[i] > m)
      m = p[i];
  return m;
}

u32 umin(const u32 *p, u8 n)
{
  u32 m = *p++;
  while (--n != 0) {
    if (*p < m)
      m = *p;
    p++;
  }
  return m;
}

u32 usum(u8 n)
{
  u32 s = 0;
  u8 i;
  for (i = 0; i < n; i++)
    s += udata[i];
  return s;
}

i32 scale(i32 v, i16 k)
{
  return I32(v * k);
}

void main(void)
{
  u8 i;
  u32 p;
  u24 t;
  CHECK32(smax(sdata, 8));
  CHECK32(smax(sdata + 1, 1));
  CHECK32(umin(udata, 8));
  CHECK32(umin(udata + 1, 3));
  CHECK32(usum(8));
  CHECK32(scale(sdata[0], -300));
  CHECK32(scale(sdata[7], 1000));
  for (i = 0; i < 8; i++)
    udata[i] = U32(udata[i] + 0x01000001);
  CHECK32(usum(8));
  for (i = 0; i < 8; i += 3)
    udata[i] ^= 0xFFFF0000;
  CHECK32(usum(4));
  CHECK32(udata[6]);
  p = 1;
  for (i = 1; i < 13; i++)
    p = U32(p * i);
  CHECK32(p);
  t = 0;
  for (i = 0; i < 4; i++)
    t = U24(t + tdata[i]);
  CHECK24(t);
  CHECK24(U24(tdata[1] * tdata[2] * 3));
  CHECK32(sdata[2] / sdata[1]);
  CHECK32(sdata[3] % 1000);
  CHECK32(udata[1] / udata[4]);
  done();
}
