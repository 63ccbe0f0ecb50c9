/* asin.c - the arc sine: a rational form near 0; for |x| > 1/2 through
   pi/2 - 2 asin(sqrt((1-|x|)/2)) with pi/2 in two parts and the root with
   extra bits. */
#include <math.h>
#include "libdefs.h"

extern double __asinr(double);
extern double __sqrt_split(double, double, double *);

double asin(double x)
{
	union __dbits u;
	double a, t, s, w, c, df, p, q;
	unsigned char negative = 0;
	if (x < 0.0) {
		negative = 1;
		a = -x;
	} else
		a = x;
	if (a >= 1.0) {
		if (a == 1.0)
			t = 1.5707963705062866 + -4.371138828673793e-08;
		else {
			__dset(u, 0x7FC00000UL);
			return u.d;
		}
	} else if (a < 0.5) {
		if (a < 2.44140625e-4)
			return x;
		t = a + a * __asinr(a * a);
	} else {
		w = 1.0 - a;
		t = w * 0.5;
		s = sqrt(t);
		if (a >= 0.975) {
			w = __asinr(t);
			t = 1.5707963705062866 - (2.0 * (s + s * w) - -4.371138828673793e-08);
		} else {
			c = __sqrt_split(t, s, &df);
			w = __asinr(t);
			p = 2.0 * s * w - (-4.371138828673793e-08 - 2.0 * c);
			q = 0.7853981852531433 - 2.0 * df;
			t = 0.7853981852531433 - (p - q);
		}
	}
	if (t == 0.0)
		return 0.0;
	return negative ? -t : t;
}
