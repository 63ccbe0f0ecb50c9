/* strncpy.c - copies at most n characters, filling the rest with zeros. */
#include <string.h>

char *strncpy(char *d, const char *s, size_t n)
{
	char *r = d;
	for (; n && *s; n--)
		*d++ = *s++;
	for (; n; n--)
		*d++ = 0;
	return r;
}
