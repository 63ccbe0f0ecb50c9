/* __lmul.c - the low 32 bits of a product (the routine the code generator
   calls for the multiply it does not do in line), summed from the products
   of byte pairs that the hardware multiplier gives: ten of them, where
   shifts and adds would take up to 32 rounds. */
#include "libdefs.h"

union __lbytes {
	__u32 l;
	__u16 w[2];
	__u8 b[4];
};

__u32 __lmul(__u32 a, __u32 b)
{
	union __lbytes x, y, r, m;
	__u16 t;
	x.l = a;
	y.l = b;
	/* a0 b0 at byte 0, then a1 b1, a0 b2 and a2 b0 at byte 2 */
	r.w[0] = (__u16)x.b[0] * y.b[0];
	r.w[1] = (__u16)x.b[1] * y.b[1];
	r.w[1] += (__u16)x.b[0] * y.b[2];
	r.w[1] += (__u16)x.b[2] * y.b[0];
	/* at byte 3 only the low bytes count */
	r.b[3] += (__u8)(x.b[0] * y.b[3] + x.b[1] * y.b[2] + x.b[2] * y.b[1] + x.b[3] * y.b[0]);
	/* a0 b1 and a1 b0 at byte 1, their carries running up */
	m.b[0] = 0;
	m.b[3] = 0;
	t = (__u16)x.b[0] * y.b[1];
	m.b[1] = (__u8)t;
	m.b[2] = (__u8)(t >> 8);
	r.l += m.l;
	t = (__u16)x.b[1] * y.b[0];
	m.b[1] = (__u8)t;
	m.b[2] = (__u8)(t >> 8);
	r.l += m.l;
	return r.l;
}
