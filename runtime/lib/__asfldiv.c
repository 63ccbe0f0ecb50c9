/* __asfldiv.c - *p /= v for double objects, yielding the new value. */
#include "libdefs.h"

extern double __fldiv(double, double);

double __asfldiv(double *p, double v)
{
	double r;
	r = __fldiv(*p, v);
	*p = r;
	return r;
}
