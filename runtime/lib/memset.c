/* memset.c - fills n bytes with c. */
#include <string.h>

void *memset(void *d, int c, size_t n)
{
	unsigned char *dp = (unsigned char *)d;
	while (n--)
		*dp++ = (unsigned char)c;
	return d;
}
