/* __aslmul.c - *p *= v for long objects, yielding the new value. */
#include "libdefs.h"

extern __u32 __lmul(__u32, __u32);

__u32 __aslmul(__u32 *p, __u32 v)
{
	return *p = __lmul(*p, v);
}
