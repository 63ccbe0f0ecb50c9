/* __abmod.c - signed remainder (the sign of the dividend; a divisor of 0 gives the dividend). */
#include "libdefs.h"

extern __u8 __lbmod(__u8, __u8);

__s8 __abmod(__s8 a, __s8 b)
{
	__u8 r, ua, ub;
	if (b == 0)
		return a;
	ua = (__u8)a;
	if (a < 0)
		ua = (__u8)(0 - ua);
	ub = (__u8)b;
	if (b < 0)
		ub = (__u8)(0 - ub);
	r = __lbmod(ua, ub);
	if (a < 0)
		r = (__u8)(0 - r);
	return (__s8)r;
}
