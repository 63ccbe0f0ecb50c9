/* __abtoft.c - a __s8 integer as a float value, rounded to nearest even. */
#include "libdefs.h"

float __abtoft(__s8 v)
{
	union { float f; __u24 u; } x;
	x.u = (__u24)(__fpfromlong((__u32)(__s32)v, 1, __FT_BITS) >> 8);
	return x.f;
}
