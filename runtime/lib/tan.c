/* tan.c - the tangent: x reduced by multiples of pi/4 as for sin, a
   polynomial giving tan r as a head and a small tail, and in the odd
   quadrants -1/tan r with the tail's first-order share. */
#include <math.h>
#include "libdefs.h"

extern double __reduce(double, double, double *);

double tan(double x)
{
	double y, z, s, q, lo;
	long j;
	unsigned char negative = 0;
	if (x < 0.0) {
		x = -x;
		negative = 1;
	}
	j = (long)(x * 1.27323954473516);
	y = (double)j;
	if (j & 1) {
		j++;
		y += 1.0;
	}
	z = __reduce(x, y, &lo);
	x = z * z;
	/* one Horner step a statement (a line's code stays short for the debug file) */
	s = 9.38540185543E-3 * x + 3.11992232697E-3;
	s = s * x + 2.44301354525E-2;
	s = s * x + 5.34112807005E-2;
	s = s * x + 1.33387994085E-1;
	s = s * x + 3.33331568548E-1;
	s = s * x * z;
	y = z + s;
	/* the tail: what y lost of s, and the reduction's tail times 1 + tan^2 */
	s = (s - (y - z)) + lo * (1.0 + y * y);
	if (j & 2) {
		q = -1.0 / y;
		y = q + q * q * s;
	} else
		y += s;
	if (y == 0.0)
		return 0.0;
	if (negative)
		return -y;
	return y;
}
