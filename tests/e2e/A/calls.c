/* Nested calls with many parameters of mixed sizes, results of one and two
 * bytes, and calls whose results are arguments of other calls. */
#include "e2e.h"

u8 depth;

u8 add3(u8 a, u8 b, u8 c)
{
  return U8(a + b + c);
}

i16 mix(i8 a, i16 b, u8 c, u16 d, i8 e, i16 f)
{
  return I16(a + b - c + I16(d) - e + f);
}

u16 chain4(u16 x);
u16 chain3(u16 x) { depth++; return U16(chain4(U16(x + 3)) * 2); }
u16 chain2(u16 x) { depth++; return U16(chain3(U16(x ^ 0x55AA)) + 1); }
u16 chain1(u16 x) { depth++; return U16(chain2(U16(x - 7)) - x); }
u16 chain4(u16 x) { depth++; return U16(x + add3(1, 2, 3)); }

u8 sum_args(u8 a, u8 b, u8 c, u8 d, u8 e, u8 f, u8 g, u8 h)
{
  return U8(a + b + c + d + e + f + g + h);
}

void nothing(void)
{
}

void main(void)
{
  CHECK16(add3(100, 100, 100));
  CHECK16(mix(-5, 1000, 200, 40000, 127, 3000));
  CHECK16(mix(127, -1, 0, 65535, -128, 1));
  CHECK16(chain1(1234));
  CHECK16(depth);
  CHECK16(sum_args(1, 2, 3, 4, 5, 6, 7, 8));
  CHECK16(sum_args(add3(1, 1, 1), add3(2, 2, 2), 3, 4, add3(9, 9, 9), 6, 7, 255));
  CHECK16(add3(add3(1, 2, 3), add3(4, 5, 6), add3(7, 8, add3(9, 10, 11))));
  nothing();
  CHECK16(mix(I8(add3(1, 2, 3)), I16(chain4(10)), 0, 0, 0, 0));
  done();
}
