/* __ftge.c - a >= b for float values (false when either is NaN): 3 when
   they are equal (-0 equals +0), 1 when a > b, 0 when a < b, 2 when a NaN
   makes them unordered, as __fpge gives it, here on the bytes of the
   arguments' single bits (no second call and copies). */
#include "libdefs.h"

#define INF 0x7F800000UL

__u8 __ftge(double a, double b)
{
	union { double f; __u32 l; __u24 u; } x, y;
	union { __u32 u; __u8 b[4]; } p, q;
	__u8 sa, sb;
	x.f = a;
	y.f = b;
	p.u = __ftbits(x);
	q.u = __ftbits(y);
	sa = (__u8)(p.b[3] & 0x80);
	sb = (__u8)(q.b[3] & 0x80);
	/* the magnitudes (a NaN's lies above infinity's), then the signs decide */
	p.b[3] &= 0x7F;
	q.b[3] &= 0x7F;
	if (p.u > INF || q.u > INF)
		return 2;
	if (p.u == q.u && (sa == sb || p.u == 0))
		return 3;
	if (sa != sb)
		return sa ? 0 : 1;
	if (sa)
		return p.u < q.u;
	return p.u > q.u;
}
