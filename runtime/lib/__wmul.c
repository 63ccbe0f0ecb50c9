/* __wmul.c - product by shifts and adds (the routine the code generator calls
   for the multiply it does not do in line). */
#include "libdefs.h"

__u16 __wmul(__u16 a, __u16 b)
{
	__u16 r = 0;
	__u16 x = a;
	while (b) {
		if (b & 1)
			r += x;
		x <<= 1;
		b >>= 1;
	}
	return r;
}
