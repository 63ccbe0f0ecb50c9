/* __tmul.c - product by shifts and adds (the routine the code generator calls
   for the multiply it does not do in line). */
#include "libdefs.h"

__u24 __tmul(__u24 a, __u24 b)
{
	__u24 r = 0;
	__u24 x = a;
	while (b) {
		if (b & 1)
			r += x;
		x <<= 1;
		b >>= 1;
	}
	return r;
}
