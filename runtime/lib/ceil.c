/* ceil.c - the smallest whole number not below x. */
#include <math.h>
#include "libdefs.h"

double ceil(double x)
{
	double t = __fptrunc(x);
	if (t < x)
		t += 1.0;
	return t;
}
