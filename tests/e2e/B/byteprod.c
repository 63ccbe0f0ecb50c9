/* Products of bytes: two unsigned bytes widened to words (as operands, in
   sums, stored, returned, in a table), an unsigned byte times a constant
   below 256 and by 256, byte products kept to a byte, at the edges 0, 1,
   127, 128 and 255. With code space preferred, byte products stay in line
   (space_products.sh checks that no ___wmul is linked). */
#include "e2e.h"

static const u8 edge[] = {0, 1, 2, 127, 128, 200, 255};
u8 ua = 255, ub = 254;
u16 table[16];

static u16 prod(u8 a, u8 b) { return (u16)a * b; }

void main(void) {
  u8 i, j;
  u16 s = 0, t = 0;
  for (i = 0; i < sizeof edge; i++) {
    for (j = 0; j < sizeof edge; j++) {
      u8 a = edge[i], b = edge[j];
      s = U16(s + (u16)a * b);
      t = U16(t ^ U16(a * b));
      s = U16(s + U8(a * b));
      t = U16(t + prod(a, b));
    }
    s = U16(s + (u16)edge[i] * 200);
    t = U16(t + edge[i] * 3u);
    s = U16(s + (u16)edge[i] * 255);
  }
  CHECK16(s);
  CHECK16(t);
  CHECK16((u16)ua * ub);
  CHECK16(ua * ub);
  CHECK8(U8(ua * ub));
  CHECK16((u16)ua * 255);
  CHECK16((u16)ua * 256);
  for (i = 0; i < 16; i++) table[i] = (u16)i * i + (u16)i * 17;
  for (i = 0; i < 16; i++) CHECK16(table[i]);
  done();
}
