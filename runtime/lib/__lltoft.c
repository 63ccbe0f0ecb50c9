/* __lltoft.c - a __u32 integer as a float value, rounded to nearest even. */
#include "libdefs.h"

float __lltoft(__u32 v)
{
	/* built in v's bytes, where the result is returned (see fpft.h) */
	*(__u24 *)&v = (__u24)(__fpfromlong((__u32)(__s32)v, 0, __FT_BITS) >> 8);
	return *(float *)&v;
}
