/* __ftge.c - a >= b for float values (false when either is NaN). */
#include "libdefs.h"

__u8 __ftge(double a, double b)
{
	union { double f; __u32 l; __u24 u; } x, y;
	x.f = a;
	y.f = b;
	return __fpge(__ftbits(x), __ftbits(y));
}
