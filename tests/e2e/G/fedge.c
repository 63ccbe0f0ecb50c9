/* Stage G: the rounding edges of the float format under test (freal.h),
   operands given by their bits so both sides start from the same values:
   ties to even in sums and products (down to an even last bit, up from an
   odd one), a round-up that carries into the exponent, a sum that rounds to
   infinity at the largest finite value and one just short of it, a
   difference whose lost bits below the round bit decide it (the sticky
   bit), a subnormal product that rounds up into the smallest normal one, a
   tie among subnormals, infinity less infinity, and zero against -0. Each
   pair gives its sum, difference, product and quotient. */
#include "freal.h"

#define NPAIRS 12
#if RBYTES == 4
static const u32 ab[NPAIRS * 2] = {
    0x3F800000ul, 0x33800000ul, 0x3F800001ul, 0x33800000ul, 0x3FFFFFFFul, 0x33800000ul,
    0x7F7FFFFFul, 0x73000000ul, 0x7F7FFFFFul, 0x72FFFFFFul, 0x3F800800ul, 0x3F800800ul,
    0x3F800800ul, 0x3F801800ul, 0x00800000ul, 0x3F7FFFFFul, 0x00000003ul, 0x3F000000ul,
    0x3F800000ul, 0x33040000ul, 0x7F800000ul, 0x7F800000ul, 0x00000000ul, 0x80000000ul};
#else
/* binary32 bits without their low byte (16 significant bits) */
static const u32 ab[NPAIRS * 2] = {
    0x3F800000ul, 0x37800000ul, 0x3F800100ul, 0x37800000ul, 0x3FFFFF00ul, 0x37800000ul,
    0x7F7FFF00ul, 0x77000000ul, 0x7F7FFF00ul, 0x76FFFF00ul, 0x3F808000ul, 0x3F808000ul,
    0x3F808000ul, 0x3F818000ul, 0x00800000ul, 0x3F7FFF00ul, 0x00000300ul, 0x3F000000ul,
    0x3F800000ul, 0x37040000ul, 0x7F800000ul, 0x7F800000ul, 0x00000000ul, 0x80000000ul};
#endif

#ifdef E2E_TARGET
#if RBYTES == 4
static union {
  u32 bits;
  real r;
} cv;
#define FROM_BITS(x) (cv.bits = (x), cv.r)
#else
static union {
  u24 bits;
  real r;
} cv;
#define FROM_BITS(x) (cv.bits = (u24)((x) >> 8), cv.r)
#endif
#else
#define FROM_BITS(x) r_value(x)
#endif

void main(void) {
  u8 i;
  real a, b;
  for (i = 0; i < NPAIRS; i++) {
    a = FROM_BITS(ab[2 * i]);
    b = FROM_BITS(ab[2 * i + 1]);
    CHECKR(RADD(a, b));
    CHECKR(RSUB(a, b));
    CHECKR(RMUL(a, b));
    CHECKR(RDIV(a, b));
  }
  done();
}
