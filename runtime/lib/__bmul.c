/* __bmul.c - product by shifts and adds (the routine the code generator calls
   for the multiply it does not do in line). */
#include "libdefs.h"

__u8 __bmul(__u8 a, __u8 b)
{
	__u8 r = 0;
	__u8 x = a;
	while (b) {
		if (b & 1)
			r += x;
		x <<= 1;
		b >>= 1;
	}
	return r;
}
