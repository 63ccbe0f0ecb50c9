/* fmod.c - the remainder of x / y with the sign of x, exactly: y scaled up
   by powers of two is taken away while it fits. y = 0, an infinite x or a
   NaN gives a NaN; an infinite y gives x. */
#include <math.h>
#include "libdefs.h"

double fmod(double x, double y)
{
	double ax = fabs(x), ay = fabs(y), t;
	union __dbits u;
	if (ay == 0.0 || ax != ax || ay != ay || ax - ax != 0.0) {
		__dset(u, 0x7FC00000UL);
		return u.d;
	}
	if (ax < ay)
		return x;
	t = ay;
	while (t <= ax - t)
		t += t;
	for (;;) {
		if (ax >= t)
			ax -= t;
		if (t == ay)
			break;
		t *= 0.5;
	}
	if (ax == 0.0)
		return 0.0;
	if (x < 0.0)
		return -ax;
	return ax;
}
