/* atan.c - the arc tangent: |x| brought near 0, 0.5, 1 or 1.5 (or past
   2.4375 to -1/x) with atan of that point in two parts, then a polynomial
   in the rest. */
#include <math.h>
#include "libdefs.h"

double atan(double x)
{
	double z, w, s1, s2, hi, lo;
	unsigned char negative = 0;
	if (x != x)
		return x;
	if (x < 0.0) {
		x = -x;
		negative = 1;
	}
	if (x >= 67108864.0) {
		z = 1.5707963705062866 + -4.371138828673793e-08;
		return negative ? -z : z;
	}
	if (x < 0.4375) {
		if (x < 2.44140625e-4)
			return negative ? -x : x;
		hi = lo = 0.0;
	} else if (x < 0.6875) {
		hi = 0.46364760398864746;
		lo = 5.01215868808913e-09;
		x = (2.0 * x - 1.0) / (2.0 + x);
	} else if (x < 1.1875) {
		hi = 0.7853981852531433;
		lo = -2.1855694143368964e-08;
		x = (x - 1.0) / (x + 1.0);
	} else if (x < 2.4375) {
		hi = 0.9827937483787537;
		lo = -2.5131424052915463e-08;
		x = (x - 1.5) / (1.0 + 1.5 * x);
	} else {
		hi = 1.5707963705062866;
		lo = -4.371138828673793e-08;
		x = -1.0 / x;
	}
	z = x * x;
	w = z * z;
	s1 = z * (3.3333328366e-01 + w * (1.4253635705e-01 + w * 6.1687607318e-02));
	s2 = w * (-1.9999158382e-01 + w * -1.0648017377e-01);
	if (hi == 0.0)
		z = x - x * (s1 + s2);
	else
		z = hi - ((x * (s1 + s2) - lo) - x);
	if (z == 0.0)
		return 0.0;
	return negative ? -z : z;
}
