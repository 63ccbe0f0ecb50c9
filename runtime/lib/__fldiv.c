/* __fldiv.c - div of two double values (the 32-bit format). */
#include "libdefs.h"

double __fldiv(double a, double b)
{
	union { double f; __u32 u; } x, y;
	x.f = a;
	y.f = b;
	x.u = __fpdiv(x.u, y.u, __FL_BITS);
	return x.f;
}
