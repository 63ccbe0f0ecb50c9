/* Stage G: floats where a program hardly has any: a float constant folded
   to an integer, integers converted to float and back, a float only in
   initialised data (its top bytes read through a byte pointer, the same in
   the 3-byte format and binary32), a float parameter of a function nothing
   calls. The float routines are read only for a program with a float value
   in its code or data: each of these must still link and compute what the
   host does. */
#include "e2e.h"

static volatile int vi[] = {0, 1, -1, 1234, -32767, 255};
static volatile i32 vl[] = {0, 69632L, -69632L, 65535L};   /* exact in 16 bits */
static const float kept = 1.5;   /* 3FC0... in both formats */
static float held = -2.25;       /* C010... */

void never_called(float x) { results[199] = (u8)(int)x; }

void main(void) {
  u8 i;
  const u8* p = (const u8*)&kept;
  CHECK16((i16)(2.5 * 4.0 + 0.75));
  CHECK16((int)(float)7 * 3);
  for (i = 0; i < 6; i++) CHECK16((i16)(float)vi[i]);
  for (i = 0; i < 4; i++) CHECK32((i32)(float)vl[i]);
  CHECK8(p[sizeof kept - 1]);
  CHECK8(p[sizeof kept - 2]);
  p = (const u8*)&held;
  CHECK8(p[sizeof held - 1]);
  CHECK8(p[sizeof held - 2]);
  done();
}
