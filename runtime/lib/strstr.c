/* strstr.c - the first occurrence of a string in another, or 0. */
#include <string.h>

char *strstr(const char *s, const char *t)
{
	size_t i;
	for (;; s++) {
		for (i = 0; t[i] && s[i] == t[i]; i++)
			continue;
		if (!t[i])
			return (char *)s;
		if (!*s)
			return NULL;
	}
}
