/* A routine's result as the first argument of another routine: (a + b) * c
   is ___flmul(___fladd(a, b), c) (___ftmul, ___ftadd in the 3-byte format),
   and the caller copies the sum from ___fladd's block into ___flmul's; as
   the second argument too: c / (a + b) copies it into ___fldiv's second
   parameter. The routines are never active together, so the compiled stack
   may overlay their blocks; push() calls only the second routines (the
   product, the quotient), from a frame NPAD bytes larger, which lays their
   blocks higher (each block lies above its deepest caller), for some NPAD a
   few bytes above the first ones.
   overlay_copy.sh builds the kernel for NPAD 1 to 12. */
#define E2E_REAL_DOUBLE 1
#include "freal.h"

#ifndef NPAD
#define NPAD 1
#endif

static real a, b, c, d;

static real nest(real x, real y, real z) { return RMUL(RADD(x, y), z); }
static real nest2(real x, real y, real z) { return RDIV(RSUB(x, y), z); }
static real nest3(real x, real y, real z) { return RADD(RMUL(x, y), z); }
static real nest4(real x, real y, real z) { return RDIV(z, RADD(x, y)); }

static real push(real x)
{
  volatile real keep[2];
  volatile u8 pad[NPAD];
  pad[NPAD - 1] = 0;
  keep[0] = x;
  keep[1] = x;
  return RDIV(RMUL(x, keep[0]), keep[1]);
}

void main(void)
{
  a = RC(1.5);
  b = RC(2.25);
  c = RC(3.0);
  d = RC(-0.625);
  CHECKR(nest(a, b, c));
  CHECKR(nest(d, c, b));
  CHECKR(nest2(a, b, c));
  CHECKR(nest2(c, d, a));
  CHECKR(nest3(a, b, c));
  CHECKR(nest3(b, d, a));
  CHECKR(nest4(a, b, c));
  CHECKR(push(a));
  done();
}
