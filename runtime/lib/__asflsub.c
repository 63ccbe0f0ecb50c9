/* __asflsub.c - *p -= v for double objects, yielding the new value. */
#include "libdefs.h"

extern double __flsub(double, double);

double __asflsub(double *p, double v)
{
	double r;
	r = __flsub(*p, v);
	*p = r;
	return r;
}
