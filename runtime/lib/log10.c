/* log10.c - the common logarithm, from the same reduction as log with
   log10(e) and log10(2) each in two parts. */
#include <math.h>
#include "libdefs.h"

double log10(double x)
{
	union __dbits u;
	double y, z, fe;
	int e;
	if (x <= 0.0) {
		__dset(u, x == 0.0 ? 0xFF800000UL : 0x7FC00000UL);
		return u.d;
	}
	u.d = x;
	if ((__dget(u) & 0x7F800000UL) == 0x7F800000UL)
		return x;
	x = frexp(x, &e);
	if (x < 0.707106781186547524) {
		e--;
		x = x + x - 1.0;
	} else
		x = x - 1.0;
	z = x * x;
	y = (((((((( 7.0376836292E-2 * x - 1.1514610310E-1) * x + 1.1676998740E-1) * x
		- 1.2420140846E-1) * x + 1.4249322787E-1) * x - 1.6668057665E-1) * x
		+ 2.0000714765E-1) * x - 2.4999993993E-1) * x + 3.3333331174E-1) * x * z;
	y -= 0.5 * z;
	fe = e;
	z = y * 7.00731903251827651129E-4;
	z += x * 7.00731903251827651129E-4;
	z += fe * 2.48745663981195213739E-4;
	z += y * 4.3359375E-1;
	z += x * 4.3359375E-1;
	z += fe * 3.0078125E-1;
	return z;
}
