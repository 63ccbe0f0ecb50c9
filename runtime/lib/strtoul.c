/* strtoul.c - an unsigned long from the start of a string (see strtox.c). */
#include <stdlib.h>
#include "libdefs.h"

extern __u32 __strtox(const char *, char **, int, unsigned char);

unsigned long strtoul(const char *s, char **end, int base)
{
	return (unsigned long)__strtox(s, end, base, 0);
}
