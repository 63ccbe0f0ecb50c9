/* tanh.c - the hyperbolic tangent: a polynomial for |x| < 1/4, else
   1 - 2 / (e^2|x| + 1) with e^2|x| as a head and a tail, the rounding of
   each step kept until the last. */
#include <math.h>

extern double __expsplit(double, double *, int *);
extern double __twoprod(double, double, double *);

double tanh(double x)
{
	double z = fabs(x), h, t, d, dt, q, qt, r, rt, p, pe;
	int n;
	if (x != x)
		return x;
	if (z >= 0.25) {
		if (z > 44.0)
			z = 1.0;
		else {
			h = __expsplit(z + z, &t, &n);
			h = ldexp(h, n);
			t = ldexp(t, n);
			d = h + 1.0;
			dt = ((h - d) + 1.0) + t;
			q = 2.0 / d;
			p = __twoprod(q, d, &pe);
			qt = (((2.0 - p) - pe) - q * dt) / d;
			r = 1.0 - q;
			rt = (1.0 - r) - q;
			z = r + (rt - qt);
		}
		if (x < 0.0)
			return -z;
		return z;
	}
	z = x * x;
	/* one Horner step a statement (a line's code stays short for the debug file) */
	p = -5.70498872745E-3 * z + 2.06390887954E-2;
	p = p * z - 5.37397155531E-2;
	p = p * z + 1.33314422036E-1;
	p = p * z - 3.33332819422E-1;
	return p * z * x + x;
}
