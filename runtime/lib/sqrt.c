/* sqrt.c - the square root, correctly rounded: the root of the mantissa
   bit by bit in integers (one bit beyond the format and a sticky
   remainder), rounded to nearest even in the format of double. */
#include <math.h>
#include "libdefs.h"

double sqrt(double x)
{
	union __dbits u;
	__u32 b, m, q, s, r, t, half, low;
	int e;
	__u8 drop;
	u.d = x;
	b = __dget(u);
	if ((b & 0x7FFFFFFFUL) == 0)
		return 0.0;
	if (b & 0x80000000UL) {
		__dset(u, 0x7FC00000UL);
		return u.d;
	}
	if ((b & 0x7F800000UL) == 0x7F800000UL)
		return x;
	e = (int)(b >> 23);
	m = b & 0x7FFFFFUL;
	if (e == 0) {
		e = 1;
		while (!(m & 0x800000UL)) {
			m <<= 1;
			e--;
		}
	} else
		m |= 0x800000UL;
	e -= 127;
	if (e & 1) {
		m += m;
		e--;
	}
	e /= 2;
	/* 25 bits of the root of m * 2^24: the last one a guard bit */
	m += m;
	q = s = 0;
	r = 0x1000000UL;
	while (r != 0) {
		t = s + r;
		if (t <= m) {
			s = t + r;
			m -= t;
			q += r;
		}
		m += m;
		r >>= 1;
	}
	/* q: hidden bit at 24; keep 24 (single) or 16 (24-bit) bits */
	drop = (__u8)(sizeof(double) == 4 ? 1 : 9);
	half = 1UL << (drop - 1);
	low = q & ((half << 1) - 1);
	q >>= drop;
	if (low > half || (low == half && (m != 0 || (q & 1))))
		q++;
	q <<= drop - 1;
	b = ((__u32)(e + 126) << 23) + q;
	__dset(u, b);
	return u.d;
}
