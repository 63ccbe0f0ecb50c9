/* __flmul.c - mul of two double values (the 32-bit format). */
#include "libdefs.h"

double __flmul(double a, double b)
{
	union { double f; __u32 u; } x, y;
	x.f = a;
	y.f = b;
	x.u = __fpmul(x.u, y.u, __FL_BITS);
	return x.f;
}
