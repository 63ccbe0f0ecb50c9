/* div.c - quotient (toward zero) and remainder of two ints. */
#include <stdlib.h>

div_t div(int a, int b)
{
	div_t r;
	r.quot = a / b;
	r.rem = a % b;
	return r;
}
