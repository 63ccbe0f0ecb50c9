/* Rotates of 24- and 32-bit unsigned values by constants
 * (x = x << n | x >> (w - n), and the other way), as the simplifier
 * recognises them: by 1, by less and more than a byte, by w - 1. */
#include "e2e.h"

volatile u32 v32 = 0x80F0A501ul;
volatile u24 v24 = U24(0x80A5C3ul);

void main(void)
{
  u32 l = v32;
  u24 s = v24;
  l = l << 1 | l >> 31;
  CHECK32(l);
  l = l >> 1 | l << 31;
  CHECK32(l);
  l = l << 7 | l >> 25;
  CHECK32(l);
  l = l >> 13 | l << 19;
  CHECK32(l);
  l = l << 31 | l >> 1;
  CHECK32(l);
  s = U24(s << 1 | s >> 23);
  CHECK24(s);
  s = U24(s >> 1 | s << 23);
  CHECK24(s);
  s = U24(s << 9 | s >> 15);
  CHECK24(s);
  s = U24(s >> 4 | s << 20);
  CHECK24(s);
  done();
}
