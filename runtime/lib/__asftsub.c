/* __asftsub.c - *p -= v for float objects, yielding the new value. */
#include "libdefs.h"

extern float __ftsub(double, double);

float __asftsub(float *p, double v)
{
	return *p = __ftsub(*p, v);
}
