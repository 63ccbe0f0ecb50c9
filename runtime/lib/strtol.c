/* strtol.c - a long from the start of a string (see strtox.c). */
#include <stdlib.h>
#include "libdefs.h"

extern __u32 __strtox(const char *, char **, int, unsigned char);

long strtol(const char *s, char **end, int base)
{
	return (long)(__s32)__strtox(s, end, base, 1);
}
