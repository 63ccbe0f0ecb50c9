/* cosh.c - the hyperbolic cosine, from exp. */
#include <math.h>

double cosh(double x)
{
	double z = exp(fabs(x));
	return 0.5 * z + 0.5 / z;
}
