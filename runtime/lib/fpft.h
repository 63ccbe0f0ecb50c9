/* fpft.h - the 24-bit format's routines on their arguments' own bytes: a
   double argument is the single's bits with 32-bit doubles, else three
   bytes, the single without its low byte (read as 0); the result, a float,
   is the single's top three bytes. A routine includes a body of fpcore.h. */
#ifndef _FPFT_H_
#define _FPFT_H_

#define FP_ARG0(x) ((__u8)(sizeof(double) == 4 ? FPB(x, 0) : 0))
#define FP_ARG1(x) ((__u8)(sizeof(double) == 4 ? FPB(x, 1) : FPB(x, 0)))
#define FP_ARG2(x) ((__u8)(sizeof(double) == 4 ? FPB(x, 2) : FPB(x, 1)))
#define FP_ARG3(x) ((__u8)(sizeof(double) == 4 ? FPB(x, 3) : FPB(x, 2)))
/* The result is built in a's first three bytes, where the routine's result
   lies too (its parameters and its result both begin at its block's first
   byte), and returned from there: the copy into the result is no copy. */
#define FP_RES(x) (*(__u24 *)&(x))
#define FP_RESULT return *(float *)&a
#define FP_RETA \
	do { \
		FPB(a, 0) = FP_ARG1(a); \
		FPB(a, 1) = FP_ARG2(a); \
		FPB(a, 2) = FP_ARG3(a); \
		FP_RESULT; \
	} while (0)
#define FP_RETB \
	do { \
		FPB(a, 0) = FP_ARG1(b); \
		FPB(a, 1) = FP_ARG2(b); \
		FPB(a, 2) = FP_ARG3(b); \
		FP_RESULT; \
	} while (0)
#define FP_RET(v) \
	do { \
		FP_RES(a) = (__u24)((v) >> 8); \
		FP_RESULT; \
	} while (0)
#define FP_LAST(v) \
	FP_RES(a) = (__u24)((v) >> 8); \
	FP_RESULT
#define FP_M __FT_BITS

#include "fpcore.h"

#endif
