/* __abdiv.c - signed quotient (truncating; a divisor of 0 gives all ones). */
#include "libdefs.h"

extern __u8 __lbdiv(__u8, __u8);

__s8 __abdiv(__s8 a, __s8 b)
{
	__u8 q, ua, ub;
	if (b == 0)
		return (__s8)0xFF;
	ua = (__u8)a;
	if (a < 0)
		ua = (__u8)(0 - ua);
	ub = (__u8)b;
	if (b < 0)
		ub = (__u8)(0 - ub);
	q = __lbdiv(ua, ub);
	if ((a ^ b) < 0)   /* the signs differ */
		q = (__u8)(0 - q);
	return (__s8)q;
}
