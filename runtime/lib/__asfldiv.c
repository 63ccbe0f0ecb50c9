/* __asfldiv.c - *p /= v for double objects, yielding the new value. */
#include "libdefs.h"

extern double __fldiv(double, double);

double __asfldiv(double *p, double v)
{
	return *p = __fldiv(*p, v);
}
