/* __llmod.c - unsigned remainder (the sign of the dividend; a divisor of 0 gives the dividend), by shifts and subtractions. */
#include "libdefs.h"

__u32 __llmod(__u32 a, __u32 b)
{
	__u32 q = 0, one = 1;
	if (b == 0)
		return a;
	while (b < a && !(b & 0x80000000UL)) {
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
