/* __awmod.c - signed remainder (the sign of the dividend; a divisor of 0 gives the dividend). */
#include "libdefs.h"

extern __u16 __lwmod(__u16, __u16);

__s16 __awmod(__s16 a, __s16 b)
{
	__u16 r, ua, ub;
	if (b == 0)
		return a;
	ua = (__u16)a;
	if (a < 0)
		ua = (__u16)(0 - ua);
	ub = (__u16)b;
	if (b < 0)
		ub = (__u16)(0 - ub);
	r = __lwmod(ua, ub);
	if (a < 0)
		r = (__u16)(0 - r);
	return (__s16)r;
}
