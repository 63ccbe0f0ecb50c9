/* __flsub.c - a - b for double values (the 32-bit format): a + -b, which
   rounds alike (every zero result is +0). */
#include "fpcore.h"

extern double __fladd(double, double);

double __flsub(double a, double b)
{
	FPB(b, 3) ^= 0x80;
	return __fladd(a, b);
}
