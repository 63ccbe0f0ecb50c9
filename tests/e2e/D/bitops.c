/* Compound assignments to bit-fields whose value is a variable (|=, ^=, &=,
 * +=, -=, *=, /=, %=): fields at offsets 0, 3 and 7 of a byte and in a
 * second byte, each result cut to the field's width, the neighbours kept. */
#include "e2e.h"

struct fields {
  unsigned a : 3;
  unsigned b : 4;
  unsigned c : 1;
  unsigned char pad;
  unsigned d : 5;
  unsigned e : 2;
};

struct fields g;
volatile u8 k1 = 1, k2 = 2, k3 = 3, k5 = 5, k9 = 9;
volatile u16 w = 0x1234;

#define ALL(s) (CHECK8((s).a), CHECK8((s).b), CHECK8((s).c), CHECK8((s).pad), CHECK8((s).d), CHECK8((s).e))

void main(void)
{
  struct fields l;
  l.a = 6;
  l.b = 9;
  l.c = 0;
  l.pad = 0x5A;
  l.d = 17;
  l.e = 1;
  l.a |= k3;
  l.b ^= k5;
  l.c |= k1;
  l.d &= k9;
  l.e += k2;
  ALL(l);
  l.a += k5;
  l.b -= k9;
  l.d *= k3;
  l.c ^= w;
  l.e -= k3;
  ALL(l);
  l.d /= k2;
  l.a %= k3;
  l.d |= w;
  l.b += w;
  ALL(l);
  g = l;
  g.b += k9;
  g.a ^= k5;
  g.e *= k3;
  ALL(g);
  done();
}
