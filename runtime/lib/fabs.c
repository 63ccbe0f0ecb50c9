/* fabs.c - the absolute value. */
#include <math.h>

double fabs(double x)
{
	if (x < 0.0)
		return -x;
	return x;
}
