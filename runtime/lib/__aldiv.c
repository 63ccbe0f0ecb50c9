/* __aldiv.c - signed quotient (truncating; a divisor of 0 gives all ones). */
#include "libdefs.h"

extern __u32 __lldiv(__u32, __u32);

__s32 __aldiv(__s32 a, __s32 b)
{
	__u32 q, ua, ub;
	if (b == 0)
		return (__s32)0xFFFFFFFFUL;
	ua = (__u32)a;
	if (a < 0)
		ua = (__u32)(0 - ua);
	ub = (__u32)b;
	if (b < 0)
		ub = (__u32)(0 - ub);
	q = __lldiv(ua, ub);
	if ((a ^ b) < 0)   /* the signs differ */
		q = (__u32)(0 - q);
	return (__s32)q;
}
