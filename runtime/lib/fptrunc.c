/* fptrunc.c - a double with its fraction dropped (toward zero). */
#include "libdefs.h"

double __fptrunc(double x)
{
	union __dbits u;
	__u32 b;
	int e;
	u.d = x;
	b = __dget(u);
	e = (int)((b >> 23) & 0xFF);
	if (e >= 150)
		return x;
	if (e < 127)
		return 0.0;
	b &= ~(0x7FFFFFUL >> (e - 127));
	__dset(u, b);
	return u.d;
}
