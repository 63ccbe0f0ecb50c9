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

static __u8 is_nan(__u32 x)
{
	return (x & 0x7FFFFFFFUL) > INF;
}

/* The unpacked form of x: its exponent and its mantissa, a subnormal one
   normalised (a zero mantissa stays 0). Results, not pointers, carry them,
   so the unpacked values live in the caller's own variables. */
static __s16 unpack_exp(__u32 x)
{
	__s16 e;
	__u32 m;
	e = (__s16)((x >> 23) & 0xFF);
	if (e != 0)
		return e;
	m = (x & 0x7FFFFFUL) << 8;
	e = 1;
	if (m == 0)
		return e;
	while (!(m & SIGN)) {
		m <<= 1;
		--e;
	}
	return e;
}

static __u32 unpack_mant(__u32 x)
{
	__u32 m;
	m = (x & 0x7FFFFFUL) << 8;
	if ((x & INF) != 0)
		return m | SIGN;
	if (m == 0)
		return 0;
	while (!(m & SIGN))
		m <<= 1;
	return m;
}

/* Rounds mant * 2^(e - 158) (and a sticky remainder below it) to m stored
   mantissa bits and packs it with sign s. */
static __u32 pack(__u32 s, __s16 e, __u32 mant, __u8 sticky, __u8 m)
{
	__u8 drop, shift;
	__u32 half, low, q, r;
	if (mant == 0)
		return 0;
	while (!(mant & SIGN)) {
		mant <<= 1;
		--e;
	}
	if (e <= 0) {
		/* subnormal: shift down to the exponent of the smallest normal */
		shift = (__u8)(1 - e > 32 ? 32 : 1 - e);
		if (shift >= 32) {
			sticky |= mant != 0;
			mant = 0;
		} else {
			sticky |= (mant & ((1UL << shift) - 1)) != 0;
			mant >>= shift;
		}
		e = 1;
	}
	drop = (__u8)(31 - m);
	shift = (__u8)(drop - 1);
	half = 1UL << shift;
	low = mant & ((half << 1) - 1);
	q = mant >> drop;
	if (low > half || (low == half && (sticky || (q & 1))))
		q++;
	if (q == 0)
		return 0;
	shift = (__u8)(23 - m);
	r = ((__u32)(e - 1) << 23) + (q << shift);
	if (e >= 255 || r >= INF)
		return s | INF;
	return s | r;
}

/* Whether shifting x right by n loses bits that are set. */
static __u8 lost_bits(__u32 x, __s16 n)
{
	if (n <= 0)
		return 0;
	if (n >= 32)
		return x != 0;
	return (x & ((1UL << n) - 1)) != 0;
}

/* x shifted right by n (0 when n is 32 or more). */
static __u32 shift_right(__u32 x, __s16 n)
{
	if (n <= 0)
		return x;
	if (n >= 32)
		return 0;
	return x >> n;
}

__u32 __fpadd(__u32 a, __u32 b, __u8 m)
{
	__u32 mant_a, mant_b;
	__s16 exp_a, exp_b;
	__u32 t, sa, sb, r;
	__s16 te;
	__u8 sticky = 0;
	if (is_nan(a) || is_nan(b))
		return QNAN;
	if ((a & INF) == INF || (b & INF) == INF) {
		if ((a & INF) == INF && (b & INF) == INF && (a ^ b) == SIGN)
			return QNAN;
		return (a & INF) == INF ? a : b;
	}
	mant_a = unpack_mant(a);
	exp_a = unpack_exp(a);
	mant_b = unpack_mant(b);
	exp_b = unpack_exp(b);
	sa = a & SIGN;
	sb = b & SIGN;
	if (mant_a == 0)
		return mant_b == 0 ? 0 : b;
	if (mant_b == 0)
		return a;
	if (exp_a < exp_b || (exp_a == exp_b && mant_a < mant_b)) {
		t = mant_a; mant_a = mant_b; mant_b = t;
		te = exp_a; exp_a = exp_b; exp_b = te;
		t = sa; sa = sb; sb = t;
	}
	mant_a >>= 2;
	mant_b >>= 2;
	sticky = lost_bits(mant_b, exp_a - exp_b);
	mant_b = shift_right(mant_b, exp_a - exp_b);
	if (sa == sb)
		r = mant_a + mant_b;
	else {
		r = mant_a - mant_b;
		if (sticky)
			r--;
	}
	return pack(sa, exp_a + 2, r, sticky, m);
}

__u32 __fpmul(__u32 a, __u32 b, __u8 m)
{
	__u32 mant_a, mant_b;
	__s16 exp_a, exp_b;
	__u32 s, ah, al, bh, bl, hh, mid, ll, low;
	s = (a ^ b) & SIGN;
	if (is_nan(a) || is_nan(b))
		return QNAN;
	mant_a = unpack_mant(a);
	exp_a = unpack_exp(a);
	mant_b = unpack_mant(b);
	exp_b = unpack_exp(b);
	if ((a & INF) == INF || (b & INF) == INF) {
		if (((a & INF) != INF && mant_a == 0) || ((b & INF) != INF && mant_b == 0))
			return QNAN;
		return s | INF;
	}
	if (mant_a == 0 || mant_b == 0)
		return 0;
	/* 24 x 24 bits in 12-bit halves; the top 32 bits of the 48 and a sticky bit */
	mant_a >>= 8;
	mant_b >>= 8;
	ah = mant_a >> 12; al = mant_a & 0xFFF;
	bh = mant_b >> 12; bl = mant_b & 0xFFF;
	hh = ah * bh;
	mid = ah * bl + al * bh;
	ll = al * bl;
	low = ((mid & 0xF) << 12) + (ll & 0xFFFF);
	return pack(s, exp_a + exp_b - 126, (hh << 8) + (mid >> 4) + (ll >> 16) + (low >> 16),
	            (low & 0xFFFF) != 0, m);
}

__u32 __fpdiv(__u32 a, __u32 b, __u8 m)
{
	__u32 mant_a, mant_b;
	__s16 exp_a, exp_b;
	__u32 s, q, r;
	__u8 i;
	s = (a ^ b) & SIGN;
	if (is_nan(a) || is_nan(b))
		return QNAN;
	mant_a = unpack_mant(a);
	exp_a = unpack_exp(a);
	mant_b = unpack_mant(b);
	exp_b = unpack_exp(b);
	if ((a & INF) == INF)
		return (b & INF) == INF ? QNAN : s | INF;
	if ((b & INF) == INF)
		return 0;
	if (mant_b == 0)
		return mant_a == 0 ? QNAN : s | INF;
	if (mant_a == 0)
		return 0;
	r = mant_a >> 8;
	mant_b >>= 8;
	q = 0;
	for (i = 0; i < 32; i++) {
		q <<= 1;
		if (r >= mant_b) {
			r -= mant_b;
			q |= 1;
		}
		r <<= 1;
	}
	return pack(s, exp_a - exp_b + 127, q, r != 0, m);
}

/* x as a signed (is_signed) or unsigned 32-bit integer. */
__u32 __fpfromlong(__u32 x, __u8 is_signed, __u8 m)
{
	__u32 s = 0;
	if (is_signed && (x & SIGN)) {
		s = SIGN;
		x = 0 - x;
	}
	return pack(s, 158, x, 0, m);
}

/* Truncated toward zero; values out of range give the low 32 bits. */
__s32 __fptolong(__u32 a)
{
	__u32 mant_a;
	__s16 exp_a;
	__u32 r;
	__u8 shift;
	mant_a = unpack_mant(a);
	exp_a = unpack_exp(a);
	if (exp_a < 127 || mant_a == 0)
		return 0;
	if (exp_a >= 158) {
		shift = (__u8)(exp_a - 158 > 31 ? 31 : exp_a - 158);
		r = mant_a << shift;
	} else {
		shift = (__u8)(158 - exp_a);
		r = mant_a >> shift;
	}
	return (__s32)((a & SIGN) ? 0 - r : r);
}

/* a against b: 3 when they are equal (-0 equals +0), 1 when a > b, 0 when
   a < b, and 2 when either is NaN (unordered): bit 0 is a >= b. */
__u8 __fpge(__u32 a, __u32 b)
{
	if (is_nan(a) || is_nan(b))
		return 2;
	if (((a | b) & 0x7FFFFFFFUL) == 0)
		return 3;
	a = (a & SIGN) ? ~a : a | SIGN;
	b = (b & SIGN) ? ~b : b | SIGN;
	if (a == b)
		return 3;
	return a > b;
}

__u32 __fpneg(__u32 a)
{
	if ((a & 0x7FFFFFFFUL) == 0)
		return 0;
	return a ^ SIGN;
}
