/* __tmul.c - the low 24 bits of a product (the routine the code generator
   calls for the multiply it does not do in line), summed from the products
   of byte pairs that the hardware multiplier gives: six of them, where
   shifts and adds would take up to 24 rounds. */
#include "libdefs.h"

union __tbytes {
	__u24 t;
	__u8 b[3];
};

union __wbytes {
	__u16 w;
	__u8 b[2];
};

__u24 __tmul(__u24 a, __u24 b)
{
	union __tbytes x, y, r;
	union __wbytes h;
	x.t = a;
	y.t = b;
	/* a0 b0 at byte 0 */
	r.t = (__u16)x.b[0] * y.b[0];
	/* bytes 1 and 2: a0 b1 and a1 b0, the high byte of a0 b0, and at byte 2
	   the low bytes of a0 b2, a1 b1 and a2 b0 */
	h.w = (__u16)x.b[0] * y.b[1];
	h.w += (__u16)x.b[1] * y.b[0];
	h.w += r.b[1];
	h.b[1] += (__u8)(x.b[0] * y.b[2] + x.b[1] * y.b[1] + x.b[2] * y.b[0]);
	r.b[1] = h.b[0];
	r.b[2] = h.b[1];
	return r.t;
}
