/* atof.c - a double from the start of a string. */
#include <stdlib.h>

double atof(const char *s)
{
	return strtod(s, NULL);
}
