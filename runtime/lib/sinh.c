/* sinh.c - the hyperbolic sine: a polynomial for |x| <= 1, else from exp. */
#include <math.h>

double sinh(double x)
{
	double a = fabs(x), z;
	if (a > 1.0) {
		z = exp(a);
		z = 0.5 * z - 0.5 / z;
		if (x < 0.0)
			return -z;
		return z;
	}
	z = x * x;
	return ((( 2.03721912945E-4 * z + 8.33028376239E-3) * z + 1.66667160211E-1) * z * x) + x;
}
