/* cosh.c - the hyperbolic cosine, (e^|x| + e^-|x|) / 2. */
#include <math.h>

extern double __hyper(double, double);

double cosh(double x)
{
	if (x != x)
		return x;
	return __hyper(fabs(x), 1.0);
}
