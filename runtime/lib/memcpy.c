/* memcpy.c - copies n bytes between objects that do not overlap. */
#include <string.h>

void *memcpy(void *d, const void *s, size_t n)
{
	unsigned char *dp = (unsigned char *)d;
	const unsigned char *sp = (const unsigned char *)s;
	while (n--)
		*dp++ = *sp++;
	return d;
}
