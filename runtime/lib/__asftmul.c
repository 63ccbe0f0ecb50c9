/* __asftmul.c - *p *= v for float objects, yielding the new value. */
#include "libdefs.h"

extern float __ftmul(double, double);

float __asftmul(float *p, double v)
{
	float r;
	r = __ftmul(*p, v);
	*p = r;
	return r;
}
