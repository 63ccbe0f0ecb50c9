/* __lbdiv.c - unsigned quotient (truncating; a divisor of 0 gives all ones), by shifts and subtractions. */
#include "libdefs.h"

__u8 __lbdiv(__u8 a, __u8 b)
{
	__u8 q = 0, one = 1;
	if (b == 0)
		return 0xFF;
	while (b < a && !(b & 0x80)) {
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
