/* __ftdiv.c - div of two float values (the 24-bit format). */
#include "libdefs.h"

float __ftdiv(double a, double b)
{
	union { double f; __u32 l; __u24 u; } x, y;
	union { float f; __u24 u; } r;
	x.f = a;
	y.f = b;
	r.u = (__u24)(__fpdiv(__ftbits(x), __ftbits(y), __FT_BITS) >> 8);
	return r.f;
}
