/* __almod.c - signed remainder (the sign of the dividend; a divisor of 0 gives the dividend). */
#include "libdefs.h"

extern __u32 __llmod(__u32, __u32);

__s32 __almod(__s32 a, __s32 b)
{
	__u32 r, ua, ub;
	if (b == 0)
		return a;
	ua = (__u32)a;
	if (a < 0)
		ua = (__u32)(0 - ua);
	ub = (__u32)b;
	if (b < 0)
		ub = (__u32)(0 - ub);
	r = __llmod(ua, ub);
	if (a < 0)
		r = (__u32)(0 - r);
	return (__s32)r;
}
