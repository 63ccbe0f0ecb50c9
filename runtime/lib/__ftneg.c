/* __ftneg.c - the negative of a float value (never -0). */
#include "libdefs.h"

float __ftneg(double a)
{
	union { double f; __u32 l; __u24 u; } x;
	union { float f; __u24 u; } r;
	x.f = a;
	r.u = (__u24)(__fpneg(__ftbits(x)) >> 8);
	return r.f;
}
