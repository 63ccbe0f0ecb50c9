/* __asfladd.c - *p += v for double objects, yielding the new value. */
#include "libdefs.h"

extern double __fladd(double, double);

double __asfladd(double *p, double v)
{
	double r;
	r = __fladd(*p, v);
	*p = r;
	return r;
}
