/* modf.c - splits x into its whole part (*ip) and its fraction. */
#include <math.h>
#include "libdefs.h"

double modf(double x, double *ip)
{
	*ip = __fptrunc(x);
	return x - *ip;
}
