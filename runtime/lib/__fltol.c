/* __fltol.c - a double value truncated to a long. */
#include "libdefs.h"

__s32 __fltol(double a)
{
	union { double f; __u32 u; } x;
	x.f = a;
	return __fptolong(x.u);
}
