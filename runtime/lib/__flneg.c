/* __flneg.c - the negative of a double value (never -0). */
#include "fpcore.h"

double __flneg(double a)
{
	if ((FPB(a, 3) & 0x7F | FPB(a, 2) | FPB(a, 1) | FPB(a, 0)) == 0)
		FPB(a, 3) = 0;
	else
		FPB(a, 3) ^= 0x80;
	return a;
}
