/* __llmod.c - unsigned remainder (the sign of the dividend; a divisor of 0 gives the dividend), by shifts and subtractions. */
#include "libdefs.h"

__u32 __llmod(__u32 a, __u32 b)
{
	__u8 n = 1;
	if (b == 0)
		return a;
	/* b moves up to the top bit of a (or its own top bit), then back down. */
	while (!(b & 0x80000000UL) && b < a) {
		b <<= 1;
		n++;
	}
	do {
		if (a >= b)
			a -= b;
		b >>= 1;
	} while (--n);
	return a;
}
