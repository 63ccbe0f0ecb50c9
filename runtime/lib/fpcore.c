/* fpcore.c - IEEE single arithmetic for both float formats, on the bits of
   the value: add, multiply, divide, conversions and comparison, rounding to
   nearest even, with subnormals, infinities and NaN. A zero result is
   always +0. The 24-bit format is the single format without its low
   mantissa byte, so both run here with m, the stored mantissa bits. */
#include "libdefs.h"

#define SIGN 0x80000000UL
#define INF 0x7F800000UL
#define QNAN 0x7FC00000UL

/* The unpacked form: value = mant * 2^(exp - 158), mant normalised to bit 31.
   Every routine keeps it in its own variables, so that a copy of a routine
   for an interrupt level never shares them with the main line's. */

/* A 32-bit value and its bytes, b[0] the lowest (the target and the host
   both store the low byte first): the core moves, tests and shifts whole
   bytes where it can, which the code generator does in single instructions. */
typedef union {
	__u32 l;
	__u8 b[4];
} fpw;

/* e = the biased exponent of a value in u; the sign bit (80h or 0). */
#define GET_EXP(e, u) \
	do { \
		(e) = (__u8)((u).b[3] << 1); \
		if ((u).b[2] & 0x80) \
			(e) |= 1; \
	} while (0)
#define SIGN_OF(u) ((__u8)((u).b[3] & 0x80))
/* r = the mantissa of x (bytes in u, biased exponent e) normalised to bit
   31: the stored bits under the hidden one, or unpack_mant's for 0 and
   subnormals. */
#define MANT_OF(r, u, e, x) \
	do { \
		if ((e) != 0) { \
			(r).b[0] = 0; \
			(r).b[1] = (u).b[0]; \
			(r).b[2] = (u).b[1]; \
			(r).b[3] = (__u8)((u).b[2] | 0x80); \
		} else \
			(r).l = unpack_mant(x); \
	} while (0)

static __u8 is_nan(__u32 x)
{
	fpw u;
	u.l = x;
	if ((u.b[3] & 0x7F) != 0x7F || !(u.b[2] & 0x80))
		return 0;
	return ((u.b[2] & 0x7F) | u.b[1] | u.b[0]) != 0;
}

/* The exponent of a subnormal x once its mantissa is normalised (1 for 0). */
static __s16 sub_exp(__u32 x)
{
	__s16 e;
	fpw u;
	u.l = x;
	u.b[3] = 0;
	u.b[2] &= 0x7F;
	e = 1;
	if (u.l == 0)
		return e;
	while (!(u.b[2] & 0x40)) {
		u.l <<= 1;
		--e;
	}
	return e - 1;
}

/* The mantissa of x normalised to bit 31 (a subnormal one shifted up; 0 stays
   0); an infinity or NaN keeps its hidden bit. */
static __u32 unpack_mant(__u32 x)
{
	fpw u, r;
	u.l = x;
	r.b[0] = 0;
	r.b[1] = u.b[0];
	r.b[2] = u.b[1];
	r.b[3] = u.b[2];
	if ((u.b[3] & 0x7F) != 0 || (u.b[2] & 0x80)) {
		r.b[3] |= 0x80;
		return r.l;
	}
	if (r.l == 0)
		return 0;
	while (!(r.b[3] & 0x80))
		r.l <<= 1;
	return r.l;
}

/* Rounds mant * 2^(e - 158) (and a sticky remainder below it) to m stored
   mantissa bits (23 or 15) and packs it with the sign byte s (80h or 0). */
static __u32 pack(__u8 s, __s16 e, __u32 mant, __u8 sticky, __u8 m)
{
	__u8 shift, rb, odd;
	fpw u, r;
	if (mant == 0)
		return 0;
	u.l = mant;
	while (u.b[3] == 0) {
		u.b[3] = u.b[2];
		u.b[2] = u.b[1];
		u.b[1] = u.b[0];
		u.b[0] = 0;
		e -= 8;
	}
	while (!(u.b[3] & 0x80)) {
		u.l <<= 1;
		--e;
	}
	if (e <= 0) {
		/* subnormal: shift down to the exponent of the smallest normal */
		shift = (__u8)(1 - e > 32 ? 32 : 1 - e);
		if (shift >= 32) {
			sticky |= u.l != 0;
			u.l = 0;
		} else {
			sticky |= (u.l & ((1UL << shift) - 1)) != 0;
			u.l >>= shift;
		}
		e = 1;
	}
	/* r = the kept bits q, shifted to the stored mantissa's place; rb the
	   byte below them (its top bit the half), the rest sticky */
	r.b[3] = 0;
	r.b[2] = u.b[3];
	r.b[1] = u.b[2];
	if (m == 23) {
		r.b[0] = u.b[1];
		rb = u.b[0];
		odd = (__u8)(u.b[1] & 1);
	} else {
		r.b[0] = 0;
		rb = u.b[1];
		sticky |= u.b[0];
		odd = (__u8)(u.b[2] & 1);
	}
	if (rb > 0x80 || (rb == 0x80 && (sticky || odd)))
		r.l += m == 23 ? 1 : 0x100;
	if (r.l == 0)
		return 0;
	if (e >= 255) {
		r.l = INF;
	} else {
		/* the exponent less one above the mantissa: its hidden bit (or a
		   carry out of it) adds the rest */
		u.b[0] = 0;
		u.b[1] = 0;
		u.b[2] = (__u8)((__u8)(e - 1) << 7);
		u.b[3] = (__u8)((__u8)(e - 1) >> 1);
		r.l += u.l;
		if (r.b[3] == 0x7F && (r.b[2] & 0x80))
			r.l = INF;
	}
	r.b[3] |= s;
	return r.l;
}

__u32 __fpadd(__u32 a, __u32 b, __u8 m)
{
	__u32 mant_a, mant_b, t;
	__s16 exp_a, exp_b, te;
	__u8 sa, sb, ts, n, sticky;
	fpw u, w;
	u.l = a;
	sa = SIGN_OF(u);
	GET_EXP(exp_a, u);
	MANT_OF(w, u, exp_a, a);
	mant_a = w.l;
	u.l = b;
	sb = SIGN_OF(u);
	GET_EXP(exp_b, u);
	MANT_OF(w, u, exp_b, b);
	mant_b = w.l;
	if (exp_a == 255 || exp_b == 255) {
		if (is_nan(a) || is_nan(b))
			return QNAN;
		if (exp_a == 255 && exp_b == 255 && sa != sb)
			return QNAN;
		return exp_a == 255 ? a : b;
	}
	if (mant_a == 0)
		return mant_b == 0 ? 0 : b;
	if (mant_b == 0)
		return a;
	if (exp_a == 0)
		exp_a = sub_exp(a);
	if (exp_b == 0)
		exp_b = sub_exp(b);
	if (exp_a < exp_b || (exp_a == exp_b && mant_a < mant_b)) {
		t = mant_a; mant_a = mant_b; mant_b = t;
		te = exp_a; exp_a = exp_b; exp_b = te;
		ts = sa; sa = sb; sb = ts;
	}
	mant_a >>= 2;
	mant_b >>= 2;
	/* mant_b aligned with mant_a; sticky keeps whether set bits fell out */
	sticky = 0;
	if (exp_a - exp_b >= 30) {
		sticky = 1;
		mant_b = 0;
	} else {
		n = (__u8)(exp_a - exp_b);
		u.l = mant_b;
		while (n >= 8) {
			sticky |= u.b[0];
			u.b[0] = u.b[1];
			u.b[1] = u.b[2];
			u.b[2] = u.b[3];
			u.b[3] = 0;
			n -= 8;
		}
		while (n != 0) {
			sticky |= u.b[0] & 1;
			u.l >>= 1;
			--n;
		}
		mant_b = u.l;
	}
	if (sa == sb)
		mant_a += mant_b;
	else {
		mant_a -= mant_b;
		if (sticky)
			mant_a--;
	}
	return pack(sa, exp_a + 2, mant_a, sticky, m);
}

__u32 __fpmul(__u32 a, __u32 b, __u8 m)
{
	__u32 mant_a, mant_b;
	__s16 exp_a, exp_b;
	__u32 hi, lo;
	__u8 s;
	fpw ua, ub, w;
	ua.l = a;
	ub.l = b;
	s = (__u8)(SIGN_OF(ua) ^ SIGN_OF(ub));
	GET_EXP(exp_a, ua);
	GET_EXP(exp_b, ub);
	MANT_OF(w, ua, exp_a, a);
	mant_a = w.l;
	MANT_OF(w, ub, exp_b, b);
	mant_b = w.l;
	if (exp_a == 255 || exp_b == 255) {
		if (is_nan(a) || is_nan(b))
			return QNAN;
		if ((exp_a != 255 && mant_a == 0) || (exp_b != 255 && mant_b == 0))
			return QNAN;
		ua.l = INF;
		ua.b[3] |= s;
		return ua.l;
	}
	if (mant_a == 0 || mant_b == 0)
		return 0;
	if (exp_a == 0)
		exp_a = sub_exp(a);
	if (exp_b == 0)
		exp_b = sub_exp(b);
	/* 24 x 24 bits from the bytes' 8 x 8 products: hi, the top 32 bits of
	   the 48, and lo, the part below with its top 16 bits carried in */
	ua.l = mant_a;
	ub.l = mant_b;
	lo = (__u32)((__u16)ua.b[2] * ub.b[1]) + (__u16)ua.b[1] * ub.b[2];
	lo = (lo << 8) + (__u16)ua.b[1] * ub.b[1];
	hi = (__u32)((__u16)ua.b[3] * ub.b[2]) + (__u16)ua.b[2] * ub.b[3];
	hi = (hi << 8) + ((__u32)((__u16)ua.b[3] * ub.b[3]) << 16);
	hi += (__u32)((__u16)ua.b[3] * ub.b[1]) + (__u16)ua.b[2] * ub.b[2];
	hi += (__u16)ua.b[1] * ub.b[3];
	hi += lo >> 16;
	return pack(s, exp_a + exp_b - 126, hi, (__u16)lo != 0, m);
}

__u32 __fpdiv(__u32 a, __u32 b, __u8 m)
{
	__u32 mant_a, mant_b;
	__s16 exp_a, exp_b;
	__u32 q, r;
	__u8 s, n;
	fpw ua, ub, w;
	ua.l = a;
	ub.l = b;
	s = (__u8)(SIGN_OF(ua) ^ SIGN_OF(ub));
	GET_EXP(exp_a, ua);
	GET_EXP(exp_b, ub);
	MANT_OF(w, ua, exp_a, a);
	mant_a = w.l;
	MANT_OF(w, ub, exp_b, b);
	mant_b = w.l;
	ua.l = INF;
	ua.b[3] |= s;
	if (exp_a == 255 || exp_b == 255) {
		if (is_nan(a) || is_nan(b))
			return QNAN;
		if (exp_a == 255)
			return exp_b == 255 ? QNAN : ua.l;
		return 0;
	}
	if (mant_b == 0)
		return mant_a == 0 ? QNAN : ua.l;
	if (mant_a == 0)
		return 0;
	if (exp_a == 0)
		exp_a = sub_exp(a);
	if (exp_b == 0)
		exp_b = sub_exp(b);
	/* m + 3 quotient bits: the stored ones, the hidden one, a round bit
	   and one for a quotient below 1; the remainder is sticky */
	r = mant_a >> 8;
	mant_b >>= 8;
	q = 0;
	for (n = (__u8)(m + 3); n != 0; n--) {
		q <<= 1;
		if (r >= mant_b) {
			r -= mant_b;
			q |= 1;
		}
		r <<= 1;
	}
	return pack(s, exp_a - exp_b + 127 + 29 - m, q, r != 0, m);
}

/* x as a signed (is_signed) or unsigned 32-bit integer. */
__u32 __fpfromlong(__u32 x, __u8 is_signed, __u8 m)
{
	__u8 s = 0;
	if (is_signed && (x & SIGN)) {
		s = 0x80;
		x = 0 - x;
	}
	return pack(s, 158, x, 0, m);
}

/* Truncated toward zero; values out of range give the low 32 bits. */
__s32 __fptolong(__u32 a)
{
	__u32 mant_a;
	__s16 exp_a;
	__u8 n;
	fpw u;
	u.l = a;
	GET_EXP(exp_a, u);
	if (exp_a < 127)
		return 0;
	mant_a = unpack_mant(a);
	if (exp_a >= 158) {
		n = (__u8)(exp_a - 158 > 31 ? 31 : exp_a - 158);
		u.l = mant_a << n;
	} else {
		n = (__u8)(158 - exp_a);
		u.l = mant_a;
		while (n >= 8) {
			u.b[0] = u.b[1];
			u.b[1] = u.b[2];
			u.b[2] = u.b[3];
			u.b[3] = 0;
			n -= 8;
		}
		while (n != 0) {
			u.l >>= 1;
			--n;
		}
	}
	return (__s32)((a & SIGN) ? 0 - u.l : u.l);
}

/* a against b: 3 when they are equal (-0 equals +0), 1 when a > b, 0 when
   a < b, and 2 when either is NaN (unordered): bit 0 is a >= b. */
__u8 __fpge(__u32 a, __u32 b)
{
	fpw u, v;
	__u8 sa, sb;
	u.l = a;
	v.l = b;
	sa = SIGN_OF(u);
	sb = SIGN_OF(v);
	/* the magnitudes (a NaN's lies above infinity's), then the signs decide */
	u.b[3] &= 0x7F;
	v.b[3] &= 0x7F;
	if (u.l > INF || v.l > INF)
		return 2;
	if (u.l == v.l && (sa == sb || u.l == 0))
		return 3;
	if (sa != sb)
		return sa ? 0 : 1;
	if (sa)
		return u.l < v.l;
	return u.l > v.l;
}

__u32 __fpneg(__u32 a)
{
	if ((a & 0x7FFFFFFFUL) == 0)
		return 0;
	return a ^ SIGN;
}
