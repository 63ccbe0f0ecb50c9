/* strncat.c - appends at most n characters and a zero. */
#include <string.h>

char *strncat(char *d, const char *s, size_t n)
{
	char *r = d;
	while (*d)
		d++;
	for (; n && *s; n--)
		*d++ = *s++;
	*d = 0;
	return r;
}
