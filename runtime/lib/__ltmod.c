/* __ltmod.c - unsigned remainder (the sign of the dividend; a divisor of 0 gives the dividend), by shifts and subtractions. */
#include "libdefs.h"

__u24 __ltmod(__u24 a, __u24 b)
{
	__u24 q = 0, one = 1;
	if (b == 0)
		return a;
	while (b < a && !(b & 0x800000UL)) {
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
	return a;
}
