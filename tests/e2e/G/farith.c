/* Stage G: sums, differences, products and quotients of the float format
   under test (freal.h: the 3-byte float, or binary32 doubles with
   E2E_IEEE_DBL=1) over pairs that round to nearest even, cancel, lose
   bits far below the larger operand, overflow to infinity, underflow into
   subnormals or to zero, and divide by zero. */
#include "freal.h"

#define AS 1.5, -3.75, 100.0, 1.0, 123456.0, -2.5e-3, 1.0e30, 1.0e-30, 65535.0, 0.0, 7.0, 3.0e38, \
           2.5e-38, 2.0, -1.0e-5, 0.7
#define BS 2.25, 0.1, -99.9, 3.0, 0.001, 4.0e3, 1.0e10, 1.0e-10, 1.0, -5.0, -7.0, 3.0e38, \
           0.25, 0.0, 3.0, 0.7
/* 200 result bytes hold 16 pairs of 3-byte results, 12 of 4-byte ones. */
#define NPAIRS (RBYTES == 4 ? 12 : 16)

#ifdef E2E_TARGET
static real as[] = {AS}, bs[] = {BS};
#else
static const double as_src[] = {AS}, bs_src[] = {BS};
static real as[16], bs[16];
#endif

void main(void) {
  u8 i;
  real a, b;
#ifndef E2E_TARGET
  for (i = 0; i < 16; i++) {
    as[i] = RC(as_src[i]);
    bs[i] = RC(bs_src[i]);
  }
#endif
  for (i = 0; i < NPAIRS; i++) {
    a = as[i];
    b = bs[i];
    CHECKR(RADD(a, b));
    CHECKR(RSUB(a, b));
    CHECKR(RMUL(a, b));
    CHECKR(RDIV(a, b));
  }
  done();
}
