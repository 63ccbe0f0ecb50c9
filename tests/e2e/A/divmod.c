/* Division and remainder of bytes and words through the run-time routines,
 * signed and unsigned, truncating toward zero. */
#include "e2e.h"

u8 ub[5] = { 0, 1, 7, 128, 255 };
i8 sb[5] = { -128, -7, -1, 3, 127 };
u16 uw[5] = { 0, 1, 255, 40000, 65535 };
i16 sw[5] = { -32767, -300, -1, 7, 32767 };

void main(void)
{
  u8 i, j;
  for (i = 0; i < 5; i++)
    for (j = 1; j < 5; j++) {
      CHECK8(ub[i] / ub[j]);
      CHECK8(ub[i] % ub[j]);
      CHECK16(uw[i] / ub[j]);
      CHECK16(uw[i] % uw[j]);
    }
  for (i = 0; i < 5; i++)
    for (j = 0; j < 5; j++) {
      CHECK8(I8(sb[i] / sb[j]));
      CHECK8(I8(sb[i] % sb[j]));
    }
  for (i = 0; i < 5; i++) {
    CHECK16(I16(sw[i] / sw[(i + 1) % 5]));
    CHECK16(I16(sw[i] % sw[(i + 2) % 5]));
  }
  done();
}
