/* sqrt.c - the square root, by Newton's method from a first guess that
   halves the exponent. */
#include <math.h>
#include "libdefs.h"

double sqrt(double x)
{
	union __dbits u;
	double y;
	int e;
	unsigned char i;
	if (x <= 0.0) {
		if (x == 0.0)
			return 0.0;
		__dset(u, 0x7FC00000UL);
		return u.d;
	}
	u.d = x;
	if ((__dget(u) & 0x7F800000UL) == 0x7F800000UL)
		return x;
	y = frexp(x, &e);
	if (e & 1) {
		y *= 2.0;
		e--;
	}
	/* y in [0.5, 2): a first guess good to 4 bits, then four steps */
	y = ldexp(0.41731 + 0.59016 * y, e / 2);
	for (i = 0; i < 4; i++)
		y = 0.5 * (y + x / y);
	return y;
}
