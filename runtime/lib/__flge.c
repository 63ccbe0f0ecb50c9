/* __flge.c - a >= b for double values (false when either is NaN): 3 when
   they are equal (-0 equals +0), 1 when a > b, 0 when a < b, 2 when a NaN
   makes them unordered, as __fpge gives it, here on the arguments' own
   bytes (every float comparison is a call of this: no second call and
   copies). */
#include "libdefs.h"

#define INF 0x7F800000UL

__u8 __flge(double a, double b)
{
	union { double f; __u32 u; __u8 b[4]; } x, y;
	__u8 sa, sb;
	x.f = a;
	y.f = b;
	sa = (__u8)(x.b[3] & 0x80);
	sb = (__u8)(y.b[3] & 0x80);
	/* the magnitudes (a NaN's lies above infinity's), then the signs decide */
	x.b[3] &= 0x7F;
	y.b[3] &= 0x7F;
	if (x.u > INF || y.u > INF)
		return 2;
	if (x.u == y.u && (sa == sb || x.u == 0))
		return 3;
	if (sa != sb)
		return sa ? 0 : 1;
	if (sa)
		return x.u < y.u;
	return x.u > y.u;
}
