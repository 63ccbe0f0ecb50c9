/* Stage G: the orders and equalities of the float format under test
   (freal.h) as one flag byte a pair, negation, and compound assignments:
   to a variable (x = x op y) and through a target with a side effect
   (*p++ op= y, the ___as… routines). Pairs: equal, of both signs, zero
   against -0 in initialised data (equal), infinities, subnormals, a NaN
   (unordered: only != holds, also against itself). */
#include "freal.h"

#define AS 1.5, -1.5, 2.0, -3.0, 0.0, 1.0e-39, -1.0e30, 5.0, 1.0, 65536.0, -0.001, 0.0
#define BS 1.5, 1.5, -2.0, -2.5, -0.0, 2.0e-39, -1.0e30, 5.0000001, 1.0e30, 65537.0, -0.002, 3.0e38
#define NPAIRS 12

#ifdef E2E_TARGET
static real as[] = {AS}, bs[] = {BS};
#else
static const double as_src[] = {AS}, bs_src[] = {BS};
static real as[NPAIRS], bs[NPAIRS];
#endif
static real xs[4];

static u8 flags(real a, real b) {
  return (u8)((a < b) | (a <= b) << 1 | (a > b) << 2 | (a >= b) << 3 | (a == b) << 4 | (a != b) << 5);
}

void main(void) {
  u8 i;
  real a, b, x, big, nan;
  real* p;
#ifndef E2E_TARGET
  for (i = 0; i < NPAIRS; i++) {
    as[i] = RC(as_src[i]);
    bs[i] = RC(bs_src[i]);
  }
#endif
  for (i = 0; i < NPAIRS; i++) {
    a = as[i];
    b = bs[i];
    R_SPECIAL_IF(i == 4); /* 0 against -0 */
    CHECK8(flags(a, b));
    CHECKR(RNEG(a));
  }
  /* infinity and NaN, made by the routines */
  big = RC(3.0e38);
  big = RMUL(big, big);
  nan = RSUB(big, big);
  CHECKR(big);
  CHECKR(nan);
  R_SPECIAL();
  CHECK8(flags(big, as[0]));
  R_SPECIAL();
  CHECK8(flags(RNEG(big), as[0]));
  R_SPECIAL();
  CHECK8(flags(nan, as[0]));
  R_SPECIAL();
  CHECK8(flags(as[0], nan));
  R_SPECIAL();
  CHECK8(flags(nan, nan));
  CHECKR(RNEG(big));
  /* compound assignments */
  x = as[0];
#ifdef E2E_TARGET
  x += bs[3];
  CHECKR(x);
  x -= bs[2];
  CHECKR(x);
  x *= bs[3];
  CHECKR(x);
  x /= bs[2];
  CHECKR(x);
#else
  x = RADD(x, bs[3]);
  CHECKR(x);
  x = RSUB(x, bs[2]);
  CHECKR(x);
  x = RMUL(x, bs[3]);
  CHECKR(x);
  x = RDIV(x, bs[2]);
  CHECKR(x);
#endif
  for (i = 0; i < 4; i++) xs[i] = as[i];
  p = xs;
#ifdef E2E_TARGET
  *p++ += bs[1];
  *p++ -= bs[1];
  *p++ *= bs[3];
  *p++ /= bs[3];
#else
  xs[0] = RADD(xs[0], bs[1]);
  xs[1] = RSUB(xs[1], bs[1]);
  xs[2] = RMUL(xs[2], bs[3]);
  xs[3] = RDIV(xs[3], bs[3]);
  p += 4;
#endif
  for (i = 0; i < 4; i++) CHECKR(xs[i]);
  CHECK8(p - xs);
  done();
}
