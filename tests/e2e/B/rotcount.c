/* Rotates by every constant count at every width, both ways: a byte by 1 to
 * 7, a word by 1 to 15, a 24-bit value by 1 to 23, a long by 1 to 31, the
 * way the simplifier recognises them (x = x << n | x >> (w - n)). Each
 * result is folded into a running sum of its width, checked per width, and
 * the byte-aligned counts (8, 16, 24) are checked on their own. The values
 * are globals in banked RAM and autos. */
#include "e2e.h"

volatile u8 v8 = 0x96;
volatile u16 v16 = 0x80C5u;
volatile u32 v32 = 0x80F0A561ul;
volatile u24 v24 = U24(0xA5C381ul);
u32 g32;
u24 g24;
u16 g16;
u8 g8;

#define R8(n) b = v8; b = b << n | b >> (8 - n); a8 = a8 * 3 + b;
#define R16(n) w = v16; w = w << n | w >> (16 - n); a16 = a16 * 3 + w;
#define R24(n) g24 = v24; g24 = U24(g24 << n | g24 >> (24 - n)); a24 = U24(a24 * 3 + g24);
#define R32(n) l = v32; l = l << n | l >> (32 - n); a32 = a32 * 3 + l;
#define G32(n) g32 = v32; g32 = g32 >> n | g32 << (32 - n); a32 = a32 * 5 + g32;

void main(void)
{
  u8 b, a8 = 0;
  u16 w, a16 = 0;
  u24 a24 = 0;
  u32 l, a32 = 0;
  R8(1) R8(2) R8(3) R8(4) R8(5) R8(6) R8(7)
  CHECK8(a8);
  g8 = v8;
  g8 = g8 >> 4 | g8 << 4;
  CHECK8(g8);
  R16(1) R16(2) R16(3) R16(4) R16(5) R16(6) R16(7) R16(8)
  R16(9) R16(10) R16(11) R16(12) R16(13) R16(14) R16(15)
  CHECK16(a16);
  g16 = v16;
  g16 = g16 << 8 | g16 >> 8;
  CHECK16(g16);
  R24(1) R24(2) R24(3) R24(4) R24(5) R24(6) R24(7) R24(8)
  R24(9) R24(10) R24(11) R24(12) R24(13) R24(14) R24(15) R24(16)
  R24(17) R24(18) R24(19) R24(20) R24(21) R24(22) R24(23)
  CHECK24(a24);
  g24 = v24;
  g24 = U24(g24 << 16 | g24 >> 8);
  CHECK24(g24);
  R32(1) R32(2) R32(3) R32(4) R32(5) R32(6) R32(7) R32(8)
  R32(9) R32(10) R32(11) R32(12) R32(13) R32(14) R32(15) R32(16)
  R32(17) R32(18) R32(19) R32(20) R32(21) R32(22) R32(23) R32(24)
  R32(25) R32(26) R32(27) R32(28) R32(29) R32(30) R32(31)
  CHECK32(a32);
  G32(1) G32(5) G32(8) G32(9) G32(12) G32(16) G32(20) G32(24) G32(27) G32(31)
  CHECK32(a32);
  l = v32;
  l = l << 24 | l >> 8;
  CHECK32(l);
  l = l >> 16 | l << 16;
  CHECK32(l);
  done();
}
