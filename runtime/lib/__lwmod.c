/* __lwmod.c - unsigned remainder (the sign of the dividend; a divisor of 0 gives the dividend), by shifts and subtractions. */
#include "libdefs.h"

__u16 __lwmod(__u16 a, __u16 b)
{
	__u16 q = 0, one = 1;
	if (b == 0)
		return a;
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
	return a;
}
