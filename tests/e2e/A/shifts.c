/* Shifts by constants of every useful count on bytes and words, signed and
 * unsigned (right shifts of negative values are arithmetic). */
#include "e2e.h"

u8 ub = 0xA5;
i8 sb = -91;
u16 uw = 0xB00F;
i16 sw = -20465;

void main(void)
{
  CHECK16(U8(ub << 1)); CHECK16(U8(ub << 3)); CHECK16(U8(ub << 4)); CHECK16(U8(ub << 7));
  CHECK16(U8(ub >> 1)); CHECK16(U8(ub >> 4)); CHECK16(U8(ub >> 7));
  CHECK16(I8(sb >> 1)); CHECK16(I8(sb >> 3)); CHECK16(I8(sb >> 7));
  CHECK16(U16(uw << 1)); CHECK16(U16(uw << 4)); CHECK16(U16(uw << 8)); CHECK16(U16(uw << 9)); CHECK16(U16(uw << 15));
  CHECK16(U16(uw >> 1)); CHECK16(U16(uw >> 7)); CHECK16(U16(uw >> 8)); CHECK16(U16(uw >> 12)); CHECK16(U16(uw >> 15));
  CHECK16(I16(sw >> 1)); CHECK16(I16(sw >> 5)); CHECK16(I16(sw >> 8)); CHECK16(I16(sw >> 14)); CHECK16(I16(sw >> 15));
  ub <<= 2; CHECK16(ub);
  ub >>= 3; CHECK16(ub);
  uw <<= 5; CHECK16(uw);
  uw >>= 11; CHECK16(uw);
  sw >>= 3; CHECK16(sw);
  sb >>= 2; CHECK16(sb);
  done();
}
