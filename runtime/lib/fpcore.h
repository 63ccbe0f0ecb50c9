/* fpcore.h - what the float routines share: the bytes of a 32-bit value,
   the rounding and packing routine, and the bodies of the sum, product and
   quotient. The entry routines of both formats hold a body themselves, on
   their own arguments (no copy into another routine's parameters), and
   build the result in their first argument's bytes, where the result is
   returned (fpfl.h, fpft.h); the core's copies in fpcore.c take the stored
   mantissa bits as an argument.

   A body is included into a function whose arguments a and b are 4-byte
   values (the single's bits), with FP_M the stored mantissa bits (23 or 15)
   and FP_RET(v) returning the bits v as the function's result (FP_LAST(v)
   the same as the body's last statement); FP_RETA and FP_RETB return a or
   b themselves (fpft.h sets them all for the 24-bit format). */
#ifndef _FPCORE_H_
#define _FPCORE_H_
#include "libdefs.h"

/* A 32-bit value and its bytes, b[0] the lowest (the target and the host
   both store the low byte first): the core moves, tests and shifts whole
   bytes where it can, which the code generator does in single instructions. */
typedef union {
	__u32 l;
	__u8 b[4];
} __fpw;

/* The 48-bit product of two mantissas, with room above for the carries
   of the longs summed into it. */
typedef struct {
	__u8 b[8];
} __fpp;

/* Byte i and the whole of a 4-byte object in place (an argument, read and
   written where it lies). */
#define FPB(x, i) (((__fpw *)&(x))->b[i])
#define FPL(x) (((__fpw *)&(x))->l)

#define FP_INF 0x7F800000UL
#define FP_NINF 0xFF800000UL
#define FP_QNAN 0x7FC00000UL

/* The stored fraction bits of a mantissa m (bytes 1 to 3, the hidden bit
   at the top) are not all zero. */
#define FP_FRAC(m) ((__u8)(((m).b[3] & 0x7F) | (m).b[2] | (m).b[1]))

/* The single's bytes 1 to 3 of an operand (a 24-bit routine names them
   apart: its double may be three bytes), and the operands returned as they
   are. */
#ifndef FP_ARG1
#define FP_ARG1(x) FPB(x, 1)
#define FP_ARG2(x) FPB(x, 2)
#define FP_ARG3(x) FPB(x, 3)
#define FP_ARG0(x) FPB(x, 0)
#define FP_RETA return a
#define FP_RETB return b
#endif

/* e = the biased exponent of x, s its sign (80h or 0); r = its mantissa
   with the hidden bit at bit 31 and a clear byte under it. */
#define FP_UNPACK(x, s, e, r) \
	do { \
		(s) = (__u8)(FP_ARG3(x) & 0x80); \
		(e) = (__u8)(FP_ARG3(x) << 1); \
		if (FP_ARG2(x) & 0x80) \
			(e) |= 1; \
		(r).b[0] = 0; \
		(r).b[1] = FP_ARG0(x); \
		(r).b[2] = FP_ARG1(x); \
		(r).b[3] = (__u8)(FP_ARG2(x) | 0x80); \
	} while (0)

/* Rounds mant * 2^(e - 158) (and a sticky remainder below it) to m stored
   mantissa bits (23 or 15) and packs it with the sign byte s (80h or 0). */
extern __u32 __fppack(__u8 s, __s16 e, __u32 mant, __u8 sticky, __u8 m);

#endif
