/* Euclid's algorithm by subtraction and by remainder, over bytes and words. */
#include "e2e.h"

u8 gcd8(u8 a, u8 b)
{
  while (a != b) {
    if (a > b)
      a = U8(a - b);
    else
      b = U8(b - a);
  }
  return a;
}

u16 gcd16(u16 a, u16 b)
{
  u16 t;
  while (b != 0) {
    t = U16(a % b);
    a = b;
    b = t;
  }
  return a;
}

void main(void)
{
  CHECK16(gcd8(12, 18));
  CHECK16(gcd8(255, 15));
  CHECK16(gcd8(17, 13));
  CHECK16(gcd8(200, 200));
  CHECK16(gcd16(46368, 28657));
  CHECK16(gcd16(65535, 4369));
  CHECK16(gcd16(1000, 0));
  CHECK16(gcd16(0, 77));
  CHECK16(gcd16(36864, 61440));
  done();
}
