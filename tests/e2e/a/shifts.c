/* Shifts by constants of every useful count on bytes and words, signed and
 * unsigned (right shifts of negative values are arithmetic). */
#define N_RESULTS 100
#include "e2e.h"

u8 ub = 0xA5;
i8 sb = -91;
u16 uw = 0xB00F;
i16 sw = -20465;

int main(void)
{
  CHECK(U8(ub << 1)); CHECK(U8(ub << 3)); CHECK(U8(ub << 4)); CHECK(U8(ub << 7));
  CHECK(U8(ub >> 1)); CHECK(U8(ub >> 4)); CHECK(U8(ub >> 7));
  CHECK(I8(sb >> 1)); CHECK(I8(sb >> 3)); CHECK(I8(sb >> 7));
  CHECK(U16(uw << 1)); CHECK(U16(uw << 4)); CHECK(U16(uw << 8)); CHECK(U16(uw << 9)); CHECK(U16(uw << 15));
  CHECK(U16(uw >> 1)); CHECK(U16(uw >> 7)); CHECK(U16(uw >> 8)); CHECK(U16(uw >> 12)); CHECK(U16(uw >> 15));
  CHECK(I16(sw >> 1)); CHECK(I16(sw >> 5)); CHECK(I16(sw >> 8)); CHECK(I16(sw >> 14)); CHECK(I16(sw >> 15));
  ub <<= 2; CHECK(ub);
  ub >>= 3; CHECK(ub);
  uw <<= 5; CHECK(uw);
  uw >>= 11; CHECK(uw);
  sw >>= 3; CHECK(sw);
  sb >>= 2; CHECK(sb);
  FINISH();
  return 0;
}
