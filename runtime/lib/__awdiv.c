/* __awdiv.c - signed quotient (truncating; a divisor of 0 gives all ones). */
#include "libdefs.h"

extern __u16 __lwdiv(__u16, __u16);

__s16 __awdiv(__s16 a, __s16 b)
{
	__u16 q, ua, ub;
	if (b == 0)
		return (__s16)0xFFFF;
	ua = (__u16)a;
	if (a < 0)
		ua = (__u16)(0 - ua);
	ub = (__u16)b;
	if (b < 0)
		ub = (__u16)(0 - ub);
	q = __lwdiv(ua, ub);
	if ((a ^ b) < 0)   /* the signs differ */
		q = (__u16)(0 - q);
	return (__s16)q;
}
