/* __asflmul.c - *p *= v for double objects, yielding the new value. */
#include "libdefs.h"

extern double __flmul(double, double);

double __asflmul(double *p, double v)
{
	double r;
	r = __flmul(*p, v);
	*p = r;
	return r;
}
