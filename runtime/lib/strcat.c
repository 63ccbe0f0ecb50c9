/* strcat.c - appends a string. */
#include <string.h>

char *strcat(char *d, const char *s)
{
	char *r = d;
	while (*d)
		d++;
	while ((*d++ = *s++) != 0)
		continue;
	return r;
}
