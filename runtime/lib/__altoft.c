/* __altoft.c - a __s32 integer as a float value, rounded to nearest even. */
#include "libdefs.h"

float __altoft(__s32 v)
{
	/* built in v's bytes, where the result is returned (see fpft.h) */
	*(__u24 *)&v = (__u24)(__fpfromlong((__u32)(__s32)v, 1, __FT_BITS) >> 8);
	return *(float *)&v;
}
