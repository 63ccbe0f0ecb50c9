/* Stage G, 32-bit doubles (E2E_IEEE_DBL=1): the 3-byte float and the
   binary32 double together. float op float is worked in the 3-byte format;
   a float meeting a double widens exactly and the double operation is
   binary32; a double stored into a float narrows to nearest even. The host
   keeps both in doubles: the double side through the host's float, the
   float side rounded by the model of freal.h. */
#define E2E_REAL3 1
#include "freal.h"
#ifdef __SDCC
#error "the 3-byte float: the bench's peer has none"
#endif

#if E2E_DOUBLE4
#ifdef E2E_TARGET
static float fs[] = {1.5, -0.3, 1000.7, 3.0e-20};
static double ds[] = {0.1, 2.0e9, -7.25, 1.0e30};
static float f;
static double d;
static i32 n = -123456789l;
#define F(x) (f = (x), CHECKR(f))
#define D(x) (d = (x), r_bytes = (u8*)&d, CHECK8(r_bytes[0]), CHECK8(r_bytes[1]), CHECK8(r_bytes[2]), CHECK8(r_bytes[3]))
#define MUL(a, b) ((a) * (b))
#define ADD(a, b) ((a) + (b))
#define DIV(a, b) ((a) / (b))
#define FMUL(a, b) ((a) * (b))
#define FADD(a, b) ((a) + (b))
#define TO_F(x) (x)
#define TO_D(x) (x)
#else
static double fs[4], ds[4];
static const double fs_src[] = {1.5, -0.3, 1000.7, 3.0e-20}, ds_src[] = {0.1, 2.0e9, -7.25, 1.0e30};
static i32 n = -123456789l;
static u32 w;
#define F(x) CHECKR(x)
#define D(x) (w = r_bits((x), 23), CHECK8(w), CHECK8(w >> 8), CHECK8(w >> 16), CHECK8(w >> 24))
/* binary32 operations (a float meeting a double) */
#define MUL(a, b) ((double)((float)(a) * (float)(b)))
#define ADD(a, b) ((double)((float)(a) + (float)(b)))
#define DIV(a, b) ((double)((float)(a) / (float)(b)))
/* 3-byte operations */
#define FMUL(a, b) R((a) * (b))
#define FADD(a, b) R((a) + (b))
#define TO_F(x) R(x)
#define TO_D(x) ((double)(float)(x))
#endif
#endif

void main(void) {
#if E2E_DOUBLE4
  u8 i;
#ifndef E2E_TARGET
  for (i = 0; i < 4; i++) {
    fs[i] = R(fs_src[i]);
    ds[i] = (double)(float)ds_src[i];
  }
#endif
  for (i = 0; i < 4; i++) {
    D(ADD(fs[i], ds[i]));           /* float + double: binary32 */
    F(TO_F(MUL(ds[i], ds[3 - i]))); /* a binary32 product narrowed */
    F(FMUL(fs[i], fs[3 - i]));      /* float * float: 3-byte */
    D(FADD(fs[i], fs[3 - i]));      /* a 3-byte sum widened */
    D(DIV(fs[i], ds[i]));
  }
  F(TO_F(n));
  D(TO_D(n));
  CHECK8(fs[0] < ds[0]);
  CHECK8(fs[2] > ds[2]);
  CHECK8(fs[1] == ds[1]);
#endif
  done();
}
