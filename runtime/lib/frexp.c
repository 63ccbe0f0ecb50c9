/* frexp.c - splits x into a fraction in [0.5, 1) and a power of two. */
#include <math.h>
#include "libdefs.h"

double frexp(double x, int *e)
{
	union __dbits u;
	__u32 b;
	int ex, adjust = 0;
	u.d = x;
	b = __dget(u);
	ex = (int)((b >> 23) & 0xFF);
	if (ex == 0xFF || (b & 0x7FFFFFFFUL) == 0) {
		*e = 0;
		return x;
	}
	if (ex == 0) {
		u.d = x * 33554432.0;
		b = __dget(u);
		ex = (int)((b >> 23) & 0xFF);
		adjust = 25;
	}
	*e = ex - 126 - adjust;
	b = (b & 0x807FFFFFUL) | (126UL << 23);
	__dset(u, b);
	return u.d;
}
