/* 32-bit products inside expressions: sums of products, products of
 * products, and products of sums (a routine argument that is computed in
 * two steps). */
#include "e2e.h"

u32 a = 3, b = 5, c = 7, d = 11;
i32 s = -123456;

void main(void)
{
  u32 r;
  r = a * b + c * d;
  CHECK32(r);
  CHECK32(U32(U32(a * b) * U32(c * d)));
  r = (a + 1) * b;
  CHECK32(r);
  r = (a + 0x10000) * (d - 1);
  CHECK32(r);
  CHECK32(I32((s - 1) * (s + 1)));
  done();
}
