/* __asftsub.c - *p -= v for float objects, yielding the new value. */
#include "libdefs.h"

extern float __ftsub(double, double);

float __asftsub(float *p, double v)
{
	float r;
	r = __ftsub(*p, v);
	*p = r;
	return r;
}
