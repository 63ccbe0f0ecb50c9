/* A program whose globals fill the first banks, so that the compiled stack
   (the frames of its functions) lies in a later bank's parameter psect. */
#include "e2e.h"

u8 fill0[200];
u8 fill1[250];
u8 fill2[200];

static u16 mix(u16 a, u16 b, u8 k)
{
  u16 t[70];
  u8 i;
  for (i = 0; i < 70; i++) t[i] = U16(a * (i + 1) + b + k);
  return U16(t[0] ^ t[13] ^ t[42] ^ t[69]);
}

void main(void)
{
  u16 i, s = 0;
  for (i = 0; i < 200; i++) fill0[i] = U8(i);
  for (i = 0; i < 250; i++) fill1[i] = U8(3 * i);
  for (i = 0; i < 200; i++) fill2[i] = U8(i + 7);
  for (i = 0; i < 10; i++) {
    s = U16(s + mix(i, s, U8(fill1[i * 20])));
    CHECK16(s);
  }
  CHECK8(fill0[199]);
  CHECK8(fill2[10]);
  done();
}
