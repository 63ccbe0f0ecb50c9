/* Products of signed bytes widened to words: two signed bytes, a signed and
   an unsigned byte (both orders), a signed byte and a constant below 256 or
   a negative one, as operands, in sums, stored, returned, in a table, at the
   edges -128, -1, 0, 1, 127 (-128 * -128, -1 * 127, -128 * 255). With code
   space preferred they stay in line like the unsigned ones
   (space_products.sh checks that no ___wmul is linked). */
#include "e2e.h"

static const i8 sedge[] = {-128, -127, -2, -1, 0, 1, 2, 100, 127};
static const u8 uedge[] = {0, 1, 127, 128, 255};
i8 sa = -128, sb = -128, sc = -1, sd = 127;
u8 ua = 255;
i16 table[9];

static i16 sprod(i8 a, i8 b) { return (i16)a * b; }
static i16 mprod(i8 a, u8 b) { return (i16)a * (i16)b; }

void main(void) {
  u8 i, j;
  i16 s = 0, t = 0, m = 0;
  for (i = 0; i < sizeof sedge; i++) {
    for (j = 0; j < sizeof sedge; j++) {
      i8 a = sedge[i], b = sedge[j];
      s = I16(s + (i16)a * b);
      t = I16(t ^ I16(a * b));
      t = I16(t + sprod(a, b));
      s = I16(s + I8(a * b));
    }
    for (j = 0; j < sizeof uedge; j++) {
      i8 a = sedge[i];
      u8 b = uedge[j];
      m = I16(m + (i16)a * (i16)b);
      m = I16(m ^ (i16)b * (i16)a);
      m = I16(m + mprod(a, b));
      m = I16(m + (u16)a * (u16)b);
    }
    s = I16(s + (i16)sedge[i] * 200);
    t = I16(t + sedge[i] * 3);
    m = I16(m + (i16)sedge[i] * 255);
    s = I16(s + sedge[i] * -3);
    t = I16(t + (i16)sedge[i] * -128);
  }
  CHECK16(s);
  CHECK16(t);
  CHECK16(m);
  CHECK16((i16)sa * sb);
  CHECK16(sa * sb);
  CHECK16((i16)sc * sd);
  CHECK16((i16)sd * sc);
  CHECK16((i16)sa * ua);
  CHECK16((i16)ua * sa);
  CHECK16((i16)sc * ua);
  CHECK8(I8(sa * sb));
  CHECK16((i16)sa * 255);
  CHECK16((i16)sc * 256);
  CHECK16((i16)sd * -1);
  for (i = 0; i < 9; i++) table[i] = (i16)sedge[i] * sedge[8 - i] + (i16)sedge[i] * 17;
  for (i = 0; i < 9; i++) CHECK16(table[i]);
  done();
}
