/* __asftadd.c - *p += v for float objects, yielding the new value. */
#include "libdefs.h"

extern float __ftadd(double, double);

float __asftadd(float *p, double v)
{
	float r;
	r = __ftadd(*p, v);
	*p = r;
	return r;
}
