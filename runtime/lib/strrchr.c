/* strrchr.c - the last c in a string (its terminating zero included), or 0. */
#include <string.h>

char *strrchr(const char *s, int c)
{
	const char *r = NULL;
	for (;; s++) {
		if (*s == (char)c)
			r = s;
		if (!*s)
			return (char *)r;
	}
}
