/* __atmod.c - signed remainder (the sign of the dividend; a divisor of 0 gives the dividend). */
#include "libdefs.h"

extern __u24 __ltmod(__u24, __u24);

__s24 __atmod(__s24 a, __s24 b)
{
	__u24 r, ua, ub;
	if (b == 0)
		return a;
	ua = (__u24)a;
	if (a < 0)
		ua = (__u24)(0 - ua);
	ub = (__u24)b;
	if (b < 0)
		ub = (__u24)(0 - ub);
	r = __ltmod(ua, ub);
	if (a < 0)
		r = (__u24)(0 - r);
	return (__s24)r;
}
