/* __fttol.c - a float value truncated to a long. */
#include "libdefs.h"

__s32 __fttol(double a)
{
	union { double f; __u32 l; __u24 u; } x;
	x.f = a;
	return __fptolong(__ftbits(x));
}
