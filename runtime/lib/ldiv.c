/* ldiv.c - quotient (toward zero) and remainder of two longs. */
#include <stdlib.h>

ldiv_t ldiv(long a, long b)
{
	ldiv_t r;
	r.quot = a / b;
	r.rem = a % b;
	return r;
}
