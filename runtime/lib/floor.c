/* floor.c - the largest whole number not above x. */
#include <math.h>
#include "libdefs.h"

double floor(double x)
{
	double t = __fptrunc(x);
	if (t > x)
		t -= 1.0;
	return t;
}
