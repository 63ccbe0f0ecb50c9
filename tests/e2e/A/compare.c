/* Every comparison, signed and unsigned, on bytes and words, with operands
 * at and around the edges of the types. */
#include "e2e.h"

/* Both tables of each width rise in their own order, so index i against index j must give the same
   answer signed and unsigned. */
i16 sv[5] = { -32768, -1, 0, 1, 32767 };
u16 uv[5] = { 0, 1, 0x7FFF, 0x8000, 0xFFFF };
i8 sb[4] = { -128, -1, 0, 127 };
u8 ub[4] = { 0, 1, 0x80, 0xFF };

u8 cmp_i16(i16 a, i16 b)
{
  /* Each operator owns one bit, so less gives 0x23, equal 0x1A and greater 0x2C; a single wrong
     operator changes the mask. */
  return U8((a < b) | (a <= b) << 1 | (a > b) << 2 | (a >= b) << 3 | (a == b) << 4 | (a != b) << 5);
}

u8 cmp_u16(u16 a, u16 b)
{
  return U8((a < b) | (a <= b) << 1 | (a > b) << 2 | (a >= b) << 3 | (a == b) << 4 | (a != b) << 5);
}

u8 cmp_i8(i8 a, i8 b)
{
  u8 r = 0;
  if (a < b) r |= 1;
  if (a <= b) r |= 2;
  if (a > b) r |= 4;
  if (a >= b) r |= 8;
  if (a == b) r |= 16;
  if (a != b) r |= 32;
  return r;
}

u8 cmp_u8(u8 a, u8 b)
{
  u8 r = 0;
  if (a < b) r |= 1;
  if (a <= b) r |= 2;
  if (a > b) r |= 4;
  if (a >= b) r |= 8;
  if (a == b) r |= 16;
  if (a != b) r |= 32;
  return r;
}

void main(void)
{
  u8 i, j;
  for (i = 0; i < 5; i++) {
    /* With correct comparisons the two masks cancel in the exclusive or, and packed stays 0 for
       the whole row. */
    u16 packed = 0;
    for (j = 0; j < 5; j++)
      packed = U16(packed * 3 + (cmp_i16(sv[i], sv[j]) ^ cmp_u16(uv[i], uv[j])));
    CHECK16(packed);
    CHECK16(cmp_i16(sv[i], 0) | cmp_u16(uv[i], 0x8000) << 8);
  }
  for (i = 0; i < 4; i++)
    for (j = 0; j < 4; j++)
      CHECK16(cmp_i8(sb[i], sb[j]) | cmp_u8(ub[i], ub[j]) << 8);
  CHECK16((sv[0] < sv[4] && uv[3] > uv[2]) || sb[0] > 0);
  CHECK16(!(uv[4] == 0xFFFF));
  done();
}
