/* __atdiv.c - signed quotient (truncating; a divisor of 0 gives all ones). */
#include "libdefs.h"

extern __u24 __ltdiv(__u24, __u24);

__s24 __atdiv(__s24 a, __s24 b)
{
	__u24 q, ua, ub;
	if (b == 0)
		return (__s24)0xFFFFFFUL;
	ua = (__u24)a;
	if (a < 0)
		ua = (__u24)(0 - ua);
	ub = (__u24)b;
	if (b < 0)
		ub = (__u24)(0 - ub);
	q = __ltdiv(ua, ub);
	if ((a ^ b) < 0)   /* the signs differ */
		q = (__u24)(0 - q);
	return (__s24)q;
}
