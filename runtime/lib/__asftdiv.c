/* __asftdiv.c - *p /= v for float objects, yielding the new value. */
#include "libdefs.h"

extern float __ftdiv(double, double);

float __asftdiv(float *p, double v)
{
	float r;
	r = __ftdiv(*p, v);
	*p = r;
	return r;
}
