/* __abtofl.c - a __s8 integer as a double value, rounded to nearest even. */
#include "libdefs.h"

double __abtofl(__s8 v)
{
	union { double f; __u32 u; } x;
	x.u = __fpfromlong((__u32)(__s32)v, 1, __FL_BITS);
	return x.f;
}
