/* sin.c - the sine: x reduced by multiples of pi/4 (pi/4 in three parts),
   then the sine or cosine polynomial of the octant. */
#include <math.h>
#include "libdefs.h"

extern double __sincos(double, unsigned char);

double sin(double x)
{
	return __sincos(x, 0);
}
