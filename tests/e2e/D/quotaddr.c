/* Compound assignments that call a run-time routine (/=, %=, *= of one to
 * three bytes) into a target with an effect (a volatile read, a step of a
 * pointer) whose address itself holds a quotient, a remainder or a product
 * that calls a routine: the address is computed once into a temporary
 * pointer, and that computation calls its routine too. Words, bytes and
 * longs. */
#include "e2e.h"

i16 w[8] = { 100, -200, 300, -400, 500, -600, 700, -800 };
u8 b[8] = { 10, 20, 30, 40, 50, 60, 70, 80 };
i32 l[4] = { 100000l, -200000l, 300000l, -400000l };
volatile i16 vi = 7, vj = 2;
volatile u8 vb = 9, vc = 4;

void main(void)
{
  u8 i;
  u8 *p = b;
  i16 *q = w;
  w[vi / vj] /= 3;          CHECK16(w[3]);
  w[vi % vj] %= 7;          CHECK16(w[1]);
  w[vi / vj - 1] *= 3;      CHECK16(w[2]);
  b[vb / vc] /= 4;          CHECK8(b[2]);
  b[vb % vc] %= 7;          CHECK8(b[1]);
  b[U8(vb * vc) / 8] *= 3;  CHECK8(b[4]);
  l[vi / vj - 2] /= 7;      CHECK32(l[1]);
  l[vi % vj] -= 3;          CHECK32(l[1]);
  l[vb / vc + 1] %= 1000;   CHECK32(l[3]);
  *(p++ + vb / vc) /= 3;    CHECK8(b[3]); CHECK8(p - b);
  *(q++ + vb % vc) *= 5;    CHECK16(w[1]); CHECK8(q - w);
  for (i = 0; i < 8; i++) { CHECK16(w[i]); CHECK8(b[i]); }
  for (i = 0; i < 4; i++) CHECK32(l[i]);
  done();
}
