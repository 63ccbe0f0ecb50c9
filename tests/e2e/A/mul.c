/* Products of bytes and words (in line), taken unsigned so that no signed
 * product overflows on either machine; signed words times signed bytes. */
#include "e2e.h"

u8 ub[5] = { 0, 1, 7, 128, 255 };
i8 sb[5] = { -128, -7, -1, 3, 127 };
u16 uw[5] = { 0, 1, 255, 40000, 65535 };
i16 sw[5] = { -32767, -300, -1, 7, 32767 };

void main(void)
{
  u8 i, j;
  for (i = 0; i < 5; i++)
    for (j = 0; j < 5; j++) {
      CHECK8(ub[i] * 1u * ub[j]);
      CHECK16(uw[i] * 1u * uw[j]);
      CHECK16(I16(U16(sw[i]) * 1u * U16(sb[j])));
    }
  done();
}
