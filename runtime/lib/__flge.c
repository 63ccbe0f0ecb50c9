/* __flge.c - a >= b for double values (false when either is NaN). */
#include "libdefs.h"

__u8 __flge(double a, double b)
{
	union { double f; __u32 u; } x, y;
	x.f = a;
	y.f = b;
	return __fpge(x.u, y.u);
}
