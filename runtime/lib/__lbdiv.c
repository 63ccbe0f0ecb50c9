/* __lbdiv.c - unsigned quotient (truncating; a divisor of 0 gives all ones), by shifts and subtractions. */
#include "libdefs.h"

__u8 __lbdiv(__u8 a, __u8 b)
{
	__u8 q = 0;
	__u8 n = 1;
	if (b == 0)
		return 0xFF;
	/* b moves up to the top bit of a (or its own top bit): n quotient bits. */
	while (!(b & 0x80) && b < a) {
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
