/* __fladd.c - add of two double values (the 32-bit format), on the
   arguments' own bytes. */
#include "fpcore.h"

#define FP_RET(v) \
	do { \
		FPL(a) = (v); \
		return a; \
	} while (0)
/* the last statement of the body */
#define FP_LAST(v) \
	FPL(a) = (v); \
	return a
#define FP_M __FL_BITS

double __fladd(double a, double b)
{
#include "fpadd.h"
}
