/* __flneg.c - the negative of a double value (never -0). */
#include "libdefs.h"

double __flneg(double a)
{
	union { double f; __u32 u; } x;
	x.f = a;
	x.u = __fpneg(x.u);
	return x.f;
}
