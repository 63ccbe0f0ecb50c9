/* Stage G: conversions between the float format under test (freal.h) and
   every integer type, at the edges: integers to floats rounded to nearest
   even (ties included), floats to integers truncated toward zero, with
   values just inside each type's range. */
#include "freal.h"

static u8 vu8[] = {0, 255};
static i8 vi8[] = {-128, 127};
static u16 vu16[] = {65535u, 32769u};
static i16 vi16[] = {-32767 - 1, 32767};
static u24 vu24[] = {U24(16777215ul), U24(8388609ul), U24(65537ul)};
static i24 vi24[] = {I24(-8388608l), I24(8388607l), I24(-65539l)};
static u32 vu32[] = {4294967295ul, 2147483649ul, 16777217ul};
static i32 vi32[] = {-2147483647l - 1, 2147483647l, -16777219l, 33554435l};

#define FS 255.9, 0.99, -128.9, 127.5, -0.5, 65535.5, -32768.9, 32767.9, 16776960.0, -8388608.0, \
           8388480.0, 4294901760.0, 3.0e9, -2147483648.0, 2147450880.0, -1.5, 1.0e-3
#ifdef E2E_TARGET
static real fs[] = {FS};
#else
static const double fs_src[] = {FS};
static real fs[17];
#endif

void main(void) {
  u8 i;
#ifndef E2E_TARGET
  for (i = 0; i < 17; i++) fs[i] = RC(fs_src[i]);
#endif
  for (i = 0; i < 2; i++) {
    CHECKR(RFROM(vu8[i]));
    CHECKR(RFROM(vi8[i]));
    CHECKR(RFROM(vu16[i]));
    CHECKR(RFROM(vi16[i]));
  }
  for (i = 0; i < 3; i++) {
    CHECKR(RFROM(vu24[i]));
    CHECKR(RFROM(vi24[i]));
    CHECKR(RFROM(vu32[i]));
  }
  for (i = 0; i < 4; i++) CHECKR(RFROM(vi32[i]));
  CHECK8((u8)fs[0]);
  CHECK8((u8)fs[1]);
  CHECK8((i8)fs[2]);
  CHECK8((i8)fs[3]);
  CHECK8((i8)fs[4]);
  CHECK16((u16)fs[5]);
  CHECK16((i16)fs[6]);
  CHECK16((i16)fs[7]);
  CHECK24((u24)fs[8]);
  CHECK24((i24)fs[9]);
  CHECK24((i24)fs[10]);
  CHECK32((u32)fs[11]);
  CHECK32((u32)fs[12]);
  CHECK32((i32)fs[13]);
  CHECK32((i32)fs[14]);
  CHECK32((i32)fs[15]);
  CHECK16((i16)fs[16]);
  done();
}
