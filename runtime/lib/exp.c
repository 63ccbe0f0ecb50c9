/* exp.c - e to the power x: x = n ln 2 + r with |r| <= ln 2 / 2 (ln 2 in two
   parts, the first short enough that n times it is exact: 16 bits for
   binary32, 8 for the 24-bit format's 16 significant bits), a rational form
   for e^r - 1, and the power of two. __expsplit gives e^r as a head and a
   tail, for the hyperbolic functions, which need the extra bits. */
#include <math.h>
#include "libdefs.h"

/* e^x = (head + *tail) 2^*n; head is returned. x within +-89. */
double __expsplit(double x, double *tail, int *n)
{
	double hi, lo, r, t, c, w, em, et, h;
	int k = 0;
	if (fabs(x) > 0.34657359) {
		if (x < 0.0)
			k = (int)(1.4426950216 * x - 0.5);
		else
			k = (int)(1.4426950216 * x + 0.5);
	}
	hi = x - k * (sizeof(double) == 4 ? 6.9314575195e-01 : 0.69140625);
	lo = k * (sizeof(double) == 4 ? 1.4286067653e-06 : 1.7409305599453094e-03);
	r = hi - lo;
	t = r * r;
	c = r - t * (1.6666625440e-1 + t * -2.7667332906e-3);
	/* e^r - 1 = hi + (r c / (2 - c) - lo) = em + et */
	w = (r * c) / (2.0 - c) - lo;
	em = hi + w;
	et = (hi - em) + w;
	h = 1.0 + em;
	*tail = ((1.0 - h) + em) + et;
	*n = k;
	return h;
}

double exp(double x)
{
	union __dbits u;
	double h, t;
	int n;
	if (x != x)
		return x;
	if (x > 88.72283935546875) {
		__dset(u, 0x7F800000UL);
		return u.d;
	}
	if (x < -103.972084045410)
		return 0.0;
	if (fabs(x) < 3.0517578125e-05)
		return 1.0 + x;
	h = __expsplit(x, &t, &n);
	return ldexp(h + t, n);
}
