/* atol.c - a decimal long from the start of a string. */
#include <stdlib.h>

long atol(const char *s)
{
	return strtol(s, NULL, 10);
}
