/* __lbtofl.c - a __u8 integer as a double value, rounded to nearest even. */
#include "libdefs.h"

double __lbtofl(__u8 v)
{
	union { double f; __u32 u; } x;
	x.u = __fpfromlong((__u32)(__s32)v, 0, __FL_BITS);
	return x.f;
}
