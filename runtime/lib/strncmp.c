/* strncmp.c - compares at most n characters of two strings. */
#include <string.h>

int strncmp(const char *a, const char *b, size_t n)
{
	const unsigned char *p = (const unsigned char *)a;
	const unsigned char *q = (const unsigned char *)b;
	for (; n; n--, p++, q++)
		if (*p != *q || !*p)
			return (int)*p - (int)*q;
	return 0;
}
