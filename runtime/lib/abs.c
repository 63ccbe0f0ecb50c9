/* abs.c - the absolute value of an int. */
#include <stdlib.h>

int abs(int v)
{
	if (v < 0)
		return -v;
	return v;
}
