/* fpcore.c - IEEE single arithmetic for both float formats, on the bits of
   the value: add, multiply, divide, conversions and comparison, rounding to
   nearest even, with subnormals, infinities and NaN. A zero result is
   always +0. The 24-bit format is the single format without its low
   mantissa byte, so both run here with m, the stored mantissa bits. */
#include "fpcore.h"

#define SIGN 0x80000000UL
#define INF 0x7F800000UL

/* The unpacked form: value = mant * 2^(exp - 158), mant normalised to bit 31.
   Every routine keeps it in its own variables, so that a copy of a routine
   for an interrupt level never shares them with the main line's. */

__u32 __fppack(__u8 s, __s16 e, __u32 mant, __u8 sticky, __u8 m)
{
	__u8 rb, t;
	__fpw r;
	if (mant == 0)
		return 0;
	while (FPB(mant, 3) == 0) {
		FPB(mant, 3) = FPB(mant, 2);
		FPB(mant, 2) = FPB(mant, 1);
		FPB(mant, 1) = FPB(mant, 0);
		FPB(mant, 0) = 0;
		e -= 8;
	}
	while (!(FPB(mant, 3) & 0x80)) {
		mant <<= 1;
		--e;
	}
	if (e <= 0) {
		/* subnormal: shifted down to the exponent of the smallest normal;
		   below half the smallest subnormal it rounds to 0 */
		if (e < -24)
			return 0;
		t = (__u8)(1 - e);
		do {
			sticky |= (__u8)(FPB(mant, 0) & 1);
			mant >>= 1;
		} while (--t != 0);
		e = 1;
	}
	/* the kept bits stay in place (bytes 1 to 3, or 2 and 3); rb is the byte
	   below them (its top bit the half), the rest sticky, t holds the last
	   kept bit */
	if (m == 23) {
		rb = FPB(mant, 0);
		t = FPB(mant, 1);
	} else {
		sticky |= FPB(mant, 0);
		rb = FPB(mant, 1);
		t = FPB(mant, 2);
		FPB(mant, 1) = 0;
	}
	if ((rb & 0x80) && ((rb & 0x7F) | sticky | (t & 1))) {
		mant += m == 23 ? 0x100UL : 0x10000UL;
		if ((FPB(mant, 3) | FPB(mant, 2) | FPB(mant, 1)) == 0) {
			/* carried out of the top: the mantissa is 1 again */
			FPB(mant, 3) = 0x80;
			++e;
		}
	} else if ((FPB(mant, 3) | FPB(mant, 2) | FPB(mant, 1)) == 0)
		return 0;
	if (e >= 255) {
		r.l = FP_INF;
	} else {
		/* the exponent field: e, or 0 for a subnormal (no hidden bit) */
		t = 0;
		if (FPB(mant, 3) & 0x80)
			t = (__u8)e;
		r.b[0] = FPB(mant, 1);
		r.b[1] = FPB(mant, 2);
		r.b[2] = (__u8)((__u8)(t << 7) | (FPB(mant, 3) & 0x7F));
		r.b[3] = (__u8)(t >> 1);
	}
	r.b[3] |= s;
	return r.l;
}

#define FP_RET(v) return (v)
#define FP_LAST(v) return (v)
#define FP_M m

__u32 __fpadd(__u32 a, __u32 b, __u8 m)
{
#include "fpadd.h"
}

__u32 __fpmul(__u32 a, __u32 b, __u8 m)
{
#include "fpmul.h"
}

__u32 __fpdiv(__u32 a, __u32 b, __u8 m)
{
#include "fpdiv.h"
}

/* x as a signed (is_signed) or unsigned 32-bit integer. */
__u32 __fpfromlong(__u32 x, __u8 is_signed, __u8 m)
{
	__u8 s = 0;
	if (is_signed && (FPB(x, 3) & 0x80)) {
		s = 0x80;
		x = 0 - x;
	}
	return __fppack(s, 158, x, 0, m);
}

/* Truncated toward zero; values out of range give the low 32 bits. */
__s32 __fptolong(__u32 a)
{
#include "fptol.h"
}

/* a against b: 3 when they are equal (-0 equals +0), 1 when a > b, 0 when
   a < b, and 2 when either is NaN (unordered): bit 0 is a >= b. */
__u8 __fpge(__u32 a, __u32 b)
{
#include "fpge.h"
}

__u32 __fpneg(__u32 a)
{
	if ((FPB(a, 3) & 0x7F | FPB(a, 2) | FPB(a, 1) | FPB(a, 0)) == 0)
		return 0;
	FPB(a, 3) ^= 0x80;
	return a;
}
