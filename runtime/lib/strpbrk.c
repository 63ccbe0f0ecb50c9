/* strpbrk.c - the first character of s that is in set, or 0. */
#include <string.h>

char *strpbrk(const char *s, const char *set)
{
	for (; *s; s++)
		if (strchr(set, *s))
			return (char *)s;
	return NULL;
}
