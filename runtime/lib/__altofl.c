/* __altofl.c - a __s32 integer as a double value, rounded to nearest even. */
#include "libdefs.h"

double __altofl(__s32 v)
{
	union { double f; __u32 u; } x;
	x.u = __fpfromlong((__u32)(__s32)v, 1, __FL_BITS);
	return x.f;
}
