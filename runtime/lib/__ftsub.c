/* __ftsub.c - a - b for float values (the 24-bit format): a + -b, which
   rounds alike (every zero result is +0). b's sign bit is flipped in place,
   in its top byte (the fourth with 32-bit doubles, else the third). */
#include "fpft.h"

extern float __ftadd(double, double);

float __ftsub(double a, double b)
{
	(void)(sizeof(double) == 4 ? (FPB(b, 3) ^= 0x80) : (FPB(b, 2) ^= 0x80));
	return __ftadd(a, b);
}
