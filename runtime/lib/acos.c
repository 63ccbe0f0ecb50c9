/* acos.c - the arc cosine: pi/2 - asin(x) near 0, pi - 2 asin(sqrt((1+x)/2))
   below -1/2, 2 asin(sqrt((1-x)/2)) above 1/2, with pi in two parts and the
   root with extra bits. */
#include <math.h>
#include "libdefs.h"

extern double __asinr(double);
extern double __sqrt_split(double, double, double *);

double acos(double x)
{
	union __dbits u;
	double z, s, r, w, c, df;
	if (x > 1.0 || x < -1.0) {
		__dset(u, 0x7FC00000UL);
		return u.d;
	}
	if (x == 1.0)
		return 0.0;
	if (x == -1.0)
		return 3.1415927410125732 + -8.742277657347586e-08;
	if (fabs(x) < 0.5) {
		if (fabs(x) < 7.450580596923828e-09)
			return 1.5707963705062866 + -4.371138828673793e-08;
		r = __asinr(x * x);
		return 1.5707963705062866 - (x - (-4.371138828673793e-08 - x * r));
	}
	if (x < 0.0) {
		z = (1.0 + x) * 0.5;
		s = sqrt(z);
		r = __asinr(z);
		w = r * s - -4.371138828673793e-08;
		return 3.1415927410125732 - 2.0 * (s + w);
	}
	z = (1.0 - x) * 0.5;
	s = sqrt(z);
	c = __sqrt_split(z, s, &df);
	r = __asinr(z);
	w = r * s + c;
	return 2.0 * (df + w);
}
