/* Pointers to whole arrays that reach only autos of a small frame, which
 * may make them one byte wide: the first parameter arrives in wreg and is
 * stored as one byte; every access through (*p)[i] must read that byte
 * alone (the byte after it belongs to a temporary). Byte and word rows,
 * a pointer stepped over rows, stores through it. */
#include "e2e.h"

typedef u16 T[2];
typedef u8 B3[3];
u8 r0, r1, tmp1, tmp2;

void merge1(T *p) { r0 = ((*p)[0] == 5); r1 = ((*p)[1] == 7); }
u8 bsum1(B3 *p) { u8 t = (*p)[0]; tmp1 = 0x55; tmp2 = 0xAA; return t + (*p)[1] + (*p)[2]; }
u16 walk1(T *p, u8 n) {
  u16 s = 0;
  while (n--) { s += (*p)[0] * 2 + (*p)[1]; (*p)[1] = 1; p++; }
  return s;
}

void main(void) {
  u8 i;
  T a, lr[2];
  B3 b;
  a[0] = 5; a[1] = 7;
  merge1(&a);
  CHECK8(r0); CHECK8(r1);
  a[1] = 8;
  merge1(&a);
  CHECK8(r0); CHECK8(r1);
  b[0] = 3; b[1] = 4; b[2] = 250;
  CHECK8(bsum1(&b));
  for (i = 0; i < 2; i++) { lr[i][0] = i + 40; lr[i][1] = 300 * i; }
  CHECK16(walk1(lr, 2));
  for (i = 0; i < 2; i++) CHECK16(lr[i][1]);
  CHECK8(tmp1); CHECK8(tmp2);
  done();
}
