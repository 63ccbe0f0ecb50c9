/* Stage G, 32-bit doubles (E2E_IEEE_DBL=1): conversions between the 3-byte
   float and the 4-byte double. A float widens exactly; a double narrows to
   the 3-byte format rounded to nearest even. The host model works on the
   binary32 bits. */
#include "e2e.h"
#ifdef __SDCC
#error "the 3-byte float: the bench's peer has none"
#endif

#ifdef E2E_TARGET
static double d;
static float f;
static u8* p;
#define NARROW(x) (d = (x), f = d, p = (u8*)&f, CHECK8(p[0]), CHECK8(p[1]), CHECK8(p[2]))
#define WIDEN(x) (f = (x), d = f, p = (u8*)&d, CHECK8(p[0]), CHECK8(p[1]), CHECK8(p[2]), CHECK8(p[3]))
#else
#include <string.h>
static u32 bits32(double x) {
  float v = x == 0 ? 0.0f : (float)x;
  u32 b;
  memcpy(&b, &v, 4);
  return b;
}
static u32 w;
#define NARROW(x) (w = bits32(x), w = (w + 0x7F + ((w >> 8) & 1)) >> 8, CHECK8(w), CHECK8(w >> 8), CHECK8(w >> 16))
/* The 3-byte constant is the value rounded once; widened, its bytes go one up. */
#define WIDEN(x) (w = bits32(x), w = ((w + 0x7F + ((w >> 8) & 1)) >> 8) << 8, CHECK8(w), CHECK8(w >> 8), \
                  CHECK8(w >> 16), CHECK8(w >> 24))
#endif

void main(void) {
#if E2E_DOUBLE4
  NARROW(1.0);
  NARROW(0.1);
  NARROW(-2.71828);
  NARROW(1.0000152587890625);   /* halfway: to even (down) */
  NARROW(1.0000457763671875);   /* halfway: to even (up) */
  NARROW(1.00001531839370727539); /* above halfway: up */
  NARROW(1.99999988079071044922); /* rounds up into the exponent: 2 */
  NARROW(3.4028234e38);           /* rounds up to infinity */
  NARROW(0.0);
  WIDEN(1.0);
  WIDEN(-0.1);
  WIDEN(65537.0);
  WIDEN(1.0e-30);
#endif
  done();
}
