/* __asftmul.c - *p *= v for float objects, yielding the new value. */
#include "libdefs.h"

extern float __ftmul(double, double);

float __asftmul(float *p, double v)
{
	return *p = __ftmul(*p, v);
}
