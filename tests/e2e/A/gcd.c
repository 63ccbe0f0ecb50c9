/* Stage A: Euclid's algorithm on bytes and words, with calls and loops. */
#include "e2e.h"

static u8 gcd8(u8 a, u8 b) {
  while (b != 0) {
    u8 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

static u16 gcd16(u16 a, u16 b) {
  while (a != b) {
    if (a > b) a = U16(a - b);
    else b = U16(b - a);
  }
  return a;
}

void main(void) {
  CHECK8(gcd8(48, 18));
  CHECK8(gcd8(255, 17));
  CHECK16(gcd16(1071, 462));
  CHECK16(gcd16(40000, 30000));
  done();
}
