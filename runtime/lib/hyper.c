/* hyper.c - e^|x| and e^-|x| for sinh and cosh, each as a head and a tail:
   the heads summed with their rounding error kept, so that the result is
   rounded once. sign: +1 for cosh (e^x + e^-x), -1 for sinh. Gives half
   the sum; past 16, where e^-|x| lies below half a unit of e^|x| in both
   formats, e^|x| / 2 alone (1 / e^|x| would leave the normal range near 88,
   and the product of two splits overflow). */
#include <math.h>
#include "libdefs.h"

extern double __expsplit(double, double *, int *);
extern double __twoprod(double, double, double *);

double __hyper(double a, double sign)
{
	double h, t, g, gt, s, st, p, pe;
	int n;
	union __dbits u;
	if (a > 89.0) {
		__dset(u, 0x7F800000UL);
		return u.d;
	}
	h = __expsplit(a, &t, &n);
	if (a > 16.0)
		return ldexp(h + t, n - 1);
	h = ldexp(h, n);
	t = ldexp(t, n);
	/* 1/(h + t) = g + gt, with the rounding of the division */
	g = 1.0 / h;
	p = __twoprod(h, g, &pe);
	gt = ((1.0 - p) - pe) * g - t * g * g;
	g *= sign;
	gt *= sign;
	s = h + g;
	st = (h - s) + g;
	return 0.5 * (s + (st + (t + gt)));
}
