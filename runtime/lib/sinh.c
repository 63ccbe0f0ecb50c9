/* sinh.c - the hyperbolic sine: a polynomial for |x| <= 1/4, else
   (e^|x| - e^-|x|) / 2 with the sign of x. */
#include <math.h>

extern double __hyper(double, double);

double sinh(double x)
{
	double z, p;
	if (x != x)
		return x;
	if (fabs(x) > 0.25) {
		z = __hyper(fabs(x), -1.0);
		if (x < 0.0)
			return -z;
		return z;
	}
	z = x * x;
	/* one Horner step a statement (a line's code stays short for the debug file) */
	p = 2.03721912945E-4 * z + 8.33028376239E-3;
	p = p * z + 1.66667160211E-1;
	return (p * z * x) + x;
}
