/* log10.c - the common logarithm: log x as a head and a tail (logsplit.c),
   the head split again so that its product with the head of log10(e) is
   exact, the small terms added first. */
#include <math.h>
#include "libdefs.h"

extern double __logsplit(double, double *);

double log10(double x)
{
	union __dbits u;
	double lo, hi, head;
	__u32 b;
	if (x <= 0.0) {
		__dset(u, x == 0.0 ? 0xFF800000UL : 0x7FC00000UL);
		return u.d;
	}
	u.d = x;
	if ((__dget(u) & 0x7F800000UL) == 0x7F800000UL)
		return x;
	hi = __logsplit(x, &lo);
	u.d = hi;
	b = __dget(u) & (sizeof(double) == 4 ? 0xFFFFF000UL : 0xFFFF8000UL);
	__dset(u, b);
	head = u.d;
	lo += hi - head;
	/* the small terms first, a statement each (a line's code stays short for the debug file) */
	lo = lo * 0.4342041015625 + (head + lo) * 9.038033749675378e-05;
	return head * 0.4342041015625 + lo;
}
