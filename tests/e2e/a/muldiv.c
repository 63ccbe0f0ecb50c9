/* Multiplication of bytes and words (in line), division and remainder of
 * bytes and words through the run-time routines, signed and unsigned,
 * truncating toward zero. Products are taken unsigned, so that no signed
 * product overflows on either machine. */
#define N_RESULTS 200
#include "e2e.h"

u8 ub[5] = { 0, 1, 7, 128, 255 };
i8 sb[5] = { -128, -7, -1, 3, 127 };
u16 uw[5] = { 0, 1, 255, 40000, 65535 };
i16 sw[5] = { -32767, -300, -1, 7, 32767 };

int main(void)
{
  u8 i, j;
  for (i = 0; i < 5; i++)
    for (j = 0; j < 5; j++) {
      CHECK(U8(ub[i] * 1u * ub[j]));
      CHECK(U16(uw[i] * 1u * uw[j]));
      CHECK(I16(U16(sw[i]) * 1u * U16(sb[j])));
      if (ub[j] != 0) {
        CHECK(U8(ub[i] / ub[j]) | U8(ub[i] % ub[j]) << 8);
        CHECK(U16(uw[i] / ub[j]));
        CHECK(U16(uw[i] % uw[j == 0 ? 1 : j]));
      }
    }
  for (i = 0; i < 5; i++)
    for (j = 0; j < 5; j++)
      CHECK(U8(I8(sb[i] / sb[j])) | U8(I8(sb[i] % sb[j])) << 8);
  for (i = 0; i < 5; i++) {
    CHECK(I16(sw[i] / sw[(i + 1) % 5]));
    CHECK(I16(sw[i] % sw[(i + 2) % 5]));
  }
  FINISH();
  return 0;
}
