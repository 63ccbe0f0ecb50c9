/* cos.c - the cosine, through the reduction of sin. */
#include <math.h>
#include "libdefs.h"

extern double __sincos(double, unsigned char);

double cos(double x)
{
	return __sincos(x, 2);
}
