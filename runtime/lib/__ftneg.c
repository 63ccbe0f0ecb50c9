/* __ftneg.c - the negative of a float value (never -0). */
#include "libdefs.h"

float __ftneg(double a)
{
	union { double f; __u32 l; __u24 u; } x;
	x.f = a;
	/* built in a's bytes, where the result is returned (see fpft.h) */
	*(__u24 *)&a = (__u24)(__fpneg(__ftbits(x)) >> 8);
	return *(float *)&a;
}
