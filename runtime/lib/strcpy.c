/* strcpy.c - copies a string with its terminating zero. */
#include <string.h>

char *strcpy(char *d, const char *s)
{
	char *r = d;
	while ((*d++ = *s++) != 0)
		continue;
	return r;
}
