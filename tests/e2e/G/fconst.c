/* Stage G: float constants as the program holds them: the 3-byte format is
   IEEE binary32 without its low mantissa byte, rounded once to nearest even
   from the constant's value; zero is always +0. The host model rounds the
   binary64 bits itself, with integers. Built with 32-bit doubles
   (E2E_IEEE_DBL=1, the harness's -MIEEE_DBL), the same constants also go
   through a double, binary32, which the host's float gives. */
#include "e2e.h"
#ifdef __SDCC
#error "the 3-byte float: the bench's peer has none"
#endif

#ifdef E2E_TARGET
static float v;
#define STORE3(x) (v = (x), p = (u8*)&v, CHECK8(p[0]), CHECK8(p[1]), CHECK8(p[2]))
#if E2E_DOUBLE4
static double d;
#define STORE4(x) (d = (x), p = (u8*)&d, CHECK8(p[0]), CHECK8(p[1]), CHECK8(p[2]), CHECK8(p[3]))
#endif
#else
#define STORE4(x) (f4 = (x) == 0 ? 0.0f : (float)(x), memcpy(&w, &f4, 4), CHECK8(w), CHECK8(w >> 8), CHECK8(w >> 16), CHECK8(w >> 24))
#include <string.h>
/* The 3-byte form of x: sign, 8-bit exponent, 15 stored mantissa bits. */
static u32 model24(double x) {
  uint64_t b;
  u32 sign, e, m;
  memcpy(&b, &x, sizeof b);
  sign = (u32)(b >> 63);
  if ((b << 1) == 0) return 0;
  e = (u32)((b >> 52) & 0x7FF);
  {
    uint64_t mant = (b & 0xFFFFFFFFFFFFFull) | (1ull << 52);  /* 53 bits */
    uint64_t keep = mant >> 37, rest = mant & ((1ull << 37) - 1), half = 1ull << 36;
    if (rest > half || (rest == half && (keep & 1))) keep++;
    if (keep >> 16) { keep >>= 1; e++; }
    m = (u32)keep & 0x7FFF;
  }
  e = e - 1023 + 127;
  return sign << 23 | e << 15 | m;
}
#define STORE3(x) (w = model24(x), CHECK8(w), CHECK8(w >> 8), CHECK8(w >> 16))
#endif

void main(void) {
#ifdef E2E_TARGET
  u8* p;
#else
  u32 w;
  float f4;
#endif
  STORE3(0.0);
  STORE3(-0.0);
  STORE3(1.0);
  STORE3(-1.0);
  STORE3(2.5);
  STORE3(0.1);
  STORE3(-3.14159265358979);
  STORE3(1.0e10);
  STORE3(1.0e-10);
  STORE3(65535.0);
  STORE3(65537.0);     /* halfway below: to even */
  STORE3(65539.0);     /* halfway above: up */
  STORE3(1.00006103515625);   /* 1 + 2^-14: exact */
  STORE3(1.0000152587890625); /* 1 + 2^-16: the halfway point, to even (down) */
  STORE3(1.0000457763671875); /* 1 + 3 * 2^-16: halfway, to even (up) */
  STORE3(1.00001525878907);   /* just above halfway: up */
  STORE3(3.4e38);
  STORE3(1.17549435e-38);      /* the smallest normal */
#if E2E_DOUBLE4
  STORE4(0.0);
  STORE4(-0.0);
  STORE4(0.1);
  STORE4(-3.14159265358979);
  STORE4(1.0e10);
  STORE4(16777217.0);          /* halfway: to even */
  STORE4(16777219.0);          /* halfway: up */
  STORE4(1.0e-40);             /* subnormal */
  STORE4(3.4028234e38);
#endif
  done();
}
