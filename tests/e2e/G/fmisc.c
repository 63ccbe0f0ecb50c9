/* Stage G: floats as a program passes them around: truth tests (if, !,
   &&, ?:), increments and decrements, arguments and results of the
   program's own functions, structure members and arrays, a float loop
   counter, and a sum over an array (freal.h's format). */
#include "freal.h"

struct pt {
  u8 tag;
  real x, y;
};
static struct pt pts[3];
static real zero, one, half;

static real mid(real a, real b) { return RMUL(RADD(a, b), half); }
static real poly(real x) { return RADD(RMUL(RADD(RMUL(x, RC(2.0)), RC(-3.0)), x), one); }

void main(void) {
  u8 i, n;
  real s, t;
#ifdef E2E_TARGET
  zero = 0.0;
  one = 1.0;
  half = 0.5;
#else
  zero = 0.0;
  one = 1.0;
  half = 0.5;
#endif
  CHECK8(zero ? 1 : 2);
  CHECK8(one ? 1 : 2);
  CHECK8(!zero);
  CHECK8(!one);
  CHECK8(one && half);
  CHECK8(zero || half);
  if (half)
    CHECK8(3);
  else
    CHECK8(4);
  s = RC(0.1);
#ifdef E2E_TARGET
  s++;
  CHECKR(s);
  s--;
  CHECKR(s);
  ++s;
  --s;
  --s;
  CHECKR(s);
#else
  s = RADD(s, 1.0);
  CHECKR(s);
  s = RSUB(s, 1.0);
  CHECKR(s);
  s = RADD(s, 1.0);
  s = RSUB(s, 1.0);
  s = RSUB(s, 1.0);
  CHECKR(s);
#endif
  CHECKR(mid(RC(1.0), RC(2.5)));
  CHECKR(poly(RC(1.75)));
  CHECKR(poly(mid(RC(-3.0), RC(0.3))));
  for (i = 0; i < 3; i++) {
    pts[i].tag = i;
    pts[i].x = RFROM(i);
    pts[i].y = RDIV(one, RFROM(i + 3));
  }
  s = zero;
  for (i = 0; i < 3; i++) s = RADD(s, RMUL(pts[i].x, pts[i].y));
  CHECKR(s);
  /* a float loop counter: 0.0, 0.1, ... while below 1 */
  n = 0;
  for (t = zero; t < one; t = RADD(t, RC(0.1))) n++;
  CHECK8(n);
  CHECKR(t);
  done();
}
