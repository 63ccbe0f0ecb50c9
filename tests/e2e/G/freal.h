/* Float kernels: `real` is the format under test, the 3-byte float, or with
   32-bit doubles (E2E_DOUBLE4) the 4-byte double, IEEE binary32. On the
   target its operations are the compiler's; on the host a real is a double
   holding a value of the format, and every operation rounds its result to
   the format: the 4-byte one through the host's float arithmetic, the
   3-byte one (binary32 without its low mantissa byte) from the double
   result, rounded to nearest even (a double result rounded again to 16
   significant bits is the exact result rounded once: 53 >= 2 * 16 + 2).
   Zero results are +0 and NaN is 7FC00000h, as the library gives them.
   RC(x) is a constant of the format, RFROM(v) an integer converted to it,
   CHECKR(x) stores a real's bytes. A kernel that defines E2E_REAL3 keeps
   the 3-byte float with 32-bit doubles too (its routines then take binary32
   arguments); one that defines E2E_REAL_DOUBLE works on `double`, which
   without 32-bit doubles is the 3-byte format too. */
#ifndef FREAL_H
#define FREAL_H
#include "e2e.h"
#if E2E_DOUBLE4 && !defined(E2E_REAL3)
#define R_WIDE 1
#else
#define R_WIDE 0
#endif

#ifdef E2E_TARGET
#if defined(__SDCC) && !R_WIDE
#error "the 3-byte float: the bench's peer has binary32 floats only"
#endif
#if R_WIDE || defined(E2E_REAL_DOUBLE)
typedef double real;
#else
typedef float real;
#endif
#if R_WIDE
#define RBYTES 4
#else
#define RBYTES 3
#endif
static real r_store;
static u8* r_bytes;
#define R_SPECIAL_IF(c) ((void)0)
#define R_SPECIAL() ((void)0)
#define RC(x) (x)
#define RADD(a, b) ((a) + (b))
#define RSUB(a, b) ((a) - (b))
#define RMUL(a, b) ((a) * (b))
#define RDIV(a, b) ((a) / (b))
#define RNEG(a) (-(a))
#define RFROM(v) ((real)(v))
#if RBYTES == 4
#define CHECKR(x) (r_store = (x), r_bytes = (u8*)&r_store, CHECK8(r_bytes[0]), CHECK8(r_bytes[1]), \
                   CHECK8(r_bytes[2]), CHECK8(r_bytes[3]))
#else
#define CHECKR(x) (r_store = (x), r_bytes = (u8*)&r_store, CHECK8(r_bytes[0]), CHECK8(r_bytes[1]), \
                   CHECK8(r_bytes[2]))
#endif
#else
#include <math.h>
#include <string.h>
typedef double real;
#if R_WIDE
#define RBYTES 4
#define R_MBITS 23
#else
#define RBYTES 3
#define R_MBITS 15
#endif
/* The binary32 bits of x rounded to nearest even to m stored mantissa bits. */
static u32 r_bits(double x, int m) {
  u32 s = 0, q;
  int e, be;
  double t, fl, d;
  if (x != x) return 0x7FC00000u;
  if (x < 0) { s = 0x80000000u; x = -x; }
  if (x == 0) return 0;
  if (isinf(x)) return s | 0x7F800000u;
  (void)frexp(x, &e);
  be = e - 1 + 127;
  t = be >= 1 ? ldexp(x, m - (e - 1)) : ldexp(x, 126 + m);
  fl = floor(t);
  d = t - fl;
  if (d > 0.5 || (d == 0.5 && fmod(fl, 2.0) == 1.0)) fl += 1.0;
  q = (u32)fl;
  if (be < 1) return q == 0 ? 0 : s | q << (23 - m);
  if (q == 2u << m) { q >>= 1; be++; }
  if (be >= 255) return s | 0x7F800000u;
  return s | (u32)be << 23 | (q - (1u << m)) << (23 - m);
}
static double r_value(u32 b) {
  float f;
  memcpy(&f, &b, 4);
  return f;
}
#define R(x) r_value(r_bits((x), R_MBITS))
#define RC(x) R(x)
#if R_WIDE
#define RADD(a, b) R((float)(a) + (float)(b))
#define RSUB(a, b) R((float)(a) - (float)(b))
#define RMUL(a, b) R((float)(a) * (float)(b))
#define RDIV(a, b) R((float)(a) / (float)(b))
#define RNEG(a) R(-(float)(a))
#define RFROM(v) R((float)(v))
#else
#define RADD(a, b) R((a) + (b))
#define RSUB(a, b) R((a) - (b))
#define RMUL(a, b) R((a) * (b))
#define RDIV(a, b) R((a) / (b))
#define RNEG(a) R(-(a))
#define RFROM(v) R((double)(v))
#endif
static u32 r_w;
/* host_main.c's e2e_real_at[] marks where each real begins in results[]
   with its width, so the bench can compare a peer's floats within a few ulp. */
extern u8 e2e_real_at[RESULTS_MAX];
#define R_MARK(w) (n_results < RESULTS_MAX ? e2e_real_at[n_results] = (w) : 0)
#define R_AT() R_MARK(RBYTES)
/* The next result byte depends (when c holds) on IEEE special values
   (infinities, NaN, signed zeros), which a peer's float library may lack. */
#define R_SPECIAL_IF(c) ((c) ? R_MARK(1) : 0)
#define R_SPECIAL() R_SPECIAL_IF(1)
#if RBYTES == 4
#define CHECKR(x) (R_AT(), r_w = r_bits((x), 23), CHECK8(r_w), CHECK8(r_w >> 8), CHECK8(r_w >> 16), \
                   CHECK8(r_w >> 24))
#else
#define CHECKR(x) (R_AT(), r_w = r_bits((x), 15) >> 8, CHECK8(r_w), CHECK8(r_w >> 8), CHECK8(r_w >> 16))
#endif
#endif
#endif
