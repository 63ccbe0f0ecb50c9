/* log.c - the natural logarithm: the head and tail of logsplit.c, summed. */
#include <math.h>
#include "libdefs.h"

extern double __logsplit(double, double *);

double log(double x)
{
	union __dbits u;
	double lo, hi;
	if (x <= 0.0) {
		__dset(u, x == 0.0 ? 0xFF800000UL : 0x7FC00000UL);
		return u.d;
	}
	u.d = x;
	if ((__dget(u) & 0x7F800000UL) == 0x7F800000UL)
		return x;
	hi = __logsplit(x, &lo);
	return hi + lo;
}
