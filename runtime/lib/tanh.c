/* tanh.c - the hyperbolic tangent: a polynomial for |x| < 0.625, else
   1 - 2 / (e^2|x| + 1). */
#include <math.h>

double tanh(double x)
{
	double z = fabs(x);
	if (z >= 0.625) {
		if (z > 44.0)
			z = 1.0;
		else
			z = 1.0 - 2.0 / (exp(z + z) + 1.0);
		if (x < 0.0)
			return -z;
		return z;
	}
	z = x * x;
	return ((((-5.70498872745E-3 * z + 2.06390887954E-2) * z - 5.37397155531E-2) * z
		+ 1.33314422036E-1) * z - 3.33332819422E-1) * z * x + x;
}
