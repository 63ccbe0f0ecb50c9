/* logsplit.c - log x as a head (returned) and a tail (*lo), for pow: x =
   (1+f) 2^e with 1+f in [sqrt(1/2), sqrt(2)), log(1+f) = f + y from the
   polynomial of log, e ln 2 in two parts (the first short enough that e
   times it is exact: 12 bits for binary32, 8 for the 24-bit format),
   summed with the rounding of each step kept. */
#include <math.h>
#include "libdefs.h"

double __logsplit(double x, double *lo)
{
	double f, y, z, a, s, t, h;
	int e;
	f = frexp(x, &e);
	if (f < 0.707106781186547524) {
		e--;
		f = f + f - 1.0;
	} else
		f = f - 1.0;
	z = f * f;
	/* one Horner step a statement (a line's code stays short for the debug file) */
	y = 7.0376836292E-2 * f - 1.1514610310E-1;
	y = y * f + 1.1676998740E-1;
	y = y * f - 1.2420140846E-1;
	y = y * f + 1.4249322787E-1;
	y = y * f - 1.6668057665E-1;
	y = y * f + 2.0000714765E-1;
	y = y * f - 2.4999993993E-1;
	y = y * f + 3.3333331174E-1;
	y = y * f * z;
	y -= 0.5 * z;
	a = e * (sizeof(double) == 4 ? 0.693115234375 : 0.69140625);
	/* a + f, then the small terms */
	s = a + f;
	if (fabs(a) >= fabs(f))
		t = (a - s) + f;
	else
		t = (f - s) + a;
	z = e;
	z *= sizeof(double) == 4 ? 3.194618329871446e-05 : 1.7409305599453094e-03;
	t += y + z;
	h = s + t;
	*lo = (s - h) + t;
	return h;
}
