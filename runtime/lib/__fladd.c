/* __fladd.c - add of two double values (the 32-bit format). */
#include "libdefs.h"

double __fladd(double a, double b)
{
	union { double f; __u32 u; } x, y;
	x.f = a;
	y.f = b;
	x.u = __fpadd(x.u, y.u, __FL_BITS);
	return x.f;
}
