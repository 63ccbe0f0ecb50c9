/* asincore.c - the rational form of asin shared by asin and acos:
   asin(s) = s + s * __asinr(s * s) for s * s <= 1/4, and the root of t
   split in a head of half the bits (12, or 8 for
   24-bit doubles) and a correction, for the extra bits that the
   subtraction from pi/2 needs. */
#include <math.h>
#include "libdefs.h"

double __asinr(double t)
{
	double p, q;
	p = t * (1.6666586697e-01 + t * (-4.2743422091e-02 + t * -8.6563630030e-03));
	q = 1.0 + t * -7.0662963390e-01;
	return p / q;
}

/* sqrt(t) = *head + correction (returned): head has half the significant
   bits, so head * head is exact. */
double __sqrt_split(double t, double s, double *head)
{
	union __dbits u;
	__u32 b;
	u.d = s;
	b = __dget(u) & (sizeof(double) == 4 ? 0xFFFFF000UL : 0xFFFF8000UL);
	__dset(u, b);
	*head = u.d;
	return (t - u.d * u.d) / (s + u.d);
}
