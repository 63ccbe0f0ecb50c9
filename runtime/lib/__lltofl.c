/* __lltofl.c - a __u32 integer as a double value, rounded to nearest even. */
#include "libdefs.h"

double __lltofl(__u32 v)
{
	union { double f; __u32 u; } x;
	x.u = __fpfromlong((__u32)(__s32)v, 0, __FL_BITS);
	return x.f;
}
