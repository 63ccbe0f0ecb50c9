/* __asftdiv.c - *p /= v for float objects, yielding the new value. */
#include "libdefs.h"

extern float __ftdiv(double, double);

float __asftdiv(float *p, double v)
{
	return *p = __ftdiv(*p, v);
}
