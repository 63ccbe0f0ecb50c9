/* labs.c - the absolute value of a long. */
#include <stdlib.h>

long labs(long v)
{
	if (v < 0)
		return -v;
	return v;
}
