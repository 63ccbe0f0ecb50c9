/* __lmul.c - product by shifts and adds (the routine the code generator calls
   for the multiply it does not do in line). */
#include "libdefs.h"

__u32 __lmul(__u32 a, __u32 b)
{
	__u32 r = 0;
	__u32 x = a;
	while (b) {
		if (b & 1)
			r += x;
		x <<= 1;
		b >>= 1;
	}
	return r;
}
