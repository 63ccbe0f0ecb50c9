/* exp.c - e to the power x: x = n ln 2 + r with |r| <= ln 2 / 2 (ln 2 in two
   parts, the first exact), a polynomial for e^r, then the power of two. */
#include <math.h>
#include "libdefs.h"

double exp(double x)
{
	union __dbits u;
	double n, z;
	if (x > 88.7228390) {
		__dset(u, 0x7F800000UL);
		return u.d;
	}
	if (x < -103.972084)
		return 0.0;
	n = floor(1.44269504088896341 * x + 0.5);
	x = x - n * 0.693359375;
	x = x - n * -2.12194440e-4;
	z = x * x;
	z = ((((( 1.9875691500E-4 * x + 1.3981999507E-3) * x + 8.3334519073E-3) * x
		+ 4.1665795894E-2) * x + 1.6666665459E-1) * x + 5.0000001201E-1) * z + x + 1.0;
	return ldexp(z, (int)n);
}
