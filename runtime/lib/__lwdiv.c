/* __lwdiv.c - unsigned quotient (truncating; a divisor of 0 gives all ones), by shifts and subtractions. */
#include "libdefs.h"

__u16 __lwdiv(__u16 a, __u16 b)
{
	__u16 q = 0, one = 1;
	if (b == 0)
		return 0xFFFF;
	while (b < a && !(b & 0x8000)) {
		b <<= 1;
		one <<= 1;
	}
	while (one) {
		if (a >= b) {
			a -= b;
			q |= one;
		}
		b >>= 1;
		one >>= 1;
	}
	return q;
}
