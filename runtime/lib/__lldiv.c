/* __lldiv.c - unsigned quotient (truncating; a divisor of 0 gives all ones), by shifts and subtractions. */
#include "libdefs.h"

__u32 __lldiv(__u32 a, __u32 b)
{
	__u32 q = 0;
	__u8 n = 1;
	if (b == 0)
		return 0xFFFFFFFFUL;
	/* b moves up to the top bit of a (or its own top bit): n quotient bits. */
	while (!(b & 0x80000000UL) && b < a) {
		b <<= 1;
		n++;
	}
	do {
		q <<= 1;
		if (a >= b) {
			a -= b;
			q |= 1;
		}
		b >>= 1;
	} while (--n);
	return q;
}
