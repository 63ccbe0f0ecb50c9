/* 8- and 16-bit arithmetic and logic at the edges of the types: carries
 * between the bytes, wrap-around, unary minus and complement, compound
 * assignments, increments. */
#include "e2e.h"

u16 w[6] = { 0, 1, 0x00FF, 0x0100, 0x7FFF, 0xFFFF };
i16 s[6] = { 0, -1, 127, -128, 32767, -32768 };
u8 b[4] = { 0, 1, 0x7F, 0xFF };

void main(void)
{
  u8 i;
  u16 x;
  i16 y;
  u8 c;
  for (i = 0; i < 6; i++) {
    CHECK16(U16(w[i] + 1));
    CHECK16(U16(w[i] - 1));
    CHECK16(U16(w[i] + 0x0101));
    CHECK16(U16(~w[i]));
    CHECK16(U16(-w[i]));
    CHECK16(U16(w[i] & 0x0FF0));
    CHECK16(U16(w[i] | 0x8001));
    CHECK16(U16(w[i] ^ s[i]));
    CHECK16(I16(s[i] + s[5 - i]));
    CHECK16(I16(-U16(s[i])));
  }
  x = 0xFFFE;
  x += 3;
  CHECK16(x);
  x -= 4;
  CHECK16(x);
  x ^= 0xA5A5;
  CHECK16(x);
  x |= 0x0F00;
  CHECK16(x);
  x &= 0x3CC3;
  CHECK16(x);
  y = -300;
  y += 301;
  CHECK16(y);
  y -= 32767;
  CHECK16(y);
  y++;
  CHECK16(y);
  y--;
  CHECK16(y);
  c = 0xFF;
  c++;
  CHECK16(c);
  c--;
  CHECK16(c);
  for (i = 0; i < 4; i++) {
    CHECK16(U8(b[i] + b[3 - i] + 1));
    CHECK16(U16(b[i] + w[4]));
    CHECK16(I16(I8(b[i]) + s[i]));
  }
  done();
}
