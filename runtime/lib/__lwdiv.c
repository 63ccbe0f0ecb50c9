/* __lwdiv.c - unsigned quotient (truncating; a divisor of 0 gives all ones), by shifts and subtractions. */
#include "libdefs.h"

__u16 __lwdiv(__u16 a, __u16 b)
{
	__u16 q = 0;
	__u8 n = 1;
	if (b == 0)
		return 0xFFFF;
	/* b moves up to the top bit of a (or its own top bit): n quotient bits. */
	while (!(b & 0x8000) && b < a) {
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
