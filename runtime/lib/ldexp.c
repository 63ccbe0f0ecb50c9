/* ldexp.c - x times 2 to the power n, rounded once when the result is
   subnormal; too large gives an infinity. */
#include <math.h>
#include "libdefs.h"

double ldexp(double x, int n)
{
	union __dbits u, scale;
	__u32 b;
	int ex;
	u.d = x;
	b = __dget(u);
	ex = (int)((b >> 23) & 0xFF);
	if (ex == 0xFF || (b & 0x7FFFFFFFUL) == 0)
		return x;
	if (ex == 0) {
		u.d = x * 33554432.0;
		b = __dget(u);
		ex = (int)((b >> 23) & 0xFF);
		n -= 25;
	}
	if (n > 300)
		n = 300;
	if (n < -300)
		n = -300;
	ex += n;
	if (ex >= 255) {
		b = (b & 0x80000000UL) | 0x7F800000UL;
		__dset(u, b);
		return u.d;
	}
	if (ex >= 1) {
		b = (b & 0x807FFFFFUL) | ((__u32)ex << 23);
		__dset(u, b);
		return u.d;
	}
	if (ex + 64 < 1)
		return 0.0;
	b = (b & 0x807FFFFFUL) | ((__u32)(ex + 64) << 23);
	__dset(u, b);
	__dset(scale, 0x1F800000UL);
	x = u.d * scale.d;
	if (x == 0.0)
		return 0.0;
	return x;
}
