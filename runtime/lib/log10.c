/* log10.c - the common logarithm: x = (1+f) 2^e as for log, log(1+f) as a
   head of half the bits and a tail, each times log10(e) and e times log10(2) in
   two parts, the small terms added first. */
#include <math.h>
#include "libdefs.h"

double log10(double x)
{
	union __dbits u;
	double y, z, fe, hi, lo;
	__u32 b;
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
	/* log(1+x) = x + y = hi + lo */
	u.d = x;
	b = __dget(u) & (sizeof(double) == 4 ? 0xFFFFF000UL : 0xFFFF8000UL);
	__dset(u, b);
	hi = u.d;
	lo = (x - hi) + y;
	fe = e;
	return fe * 4.605039066518657e-06 + (lo + hi) * 9.038033749675378e-05 + lo * 0.4342041015625
		+ hi * 0.4342041015625 + fe * 0.301025390625;
}
