/* __flsub.c - sub of two double values (the 32-bit format). */
#include "libdefs.h"

double __flsub(double a, double b)
{
	union { double f; __u32 u; } x, y;
	x.f = a;
	y.f = b;
	x.u = __fpadd(x.u, (y.u ^ 0x80000000UL), __FL_BITS);
	return x.f;
}
