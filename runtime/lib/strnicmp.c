/* strnicmp.c - compares at most n characters without regard to case. */
#include <string.h>
#include <ctype.h>

int strnicmp(const char *a, const char *b, size_t n)
{
	int c, d;
	for (; n; n--) {
		c = tolower((unsigned char)*a++);
		d = tolower((unsigned char)*b++);
		if (c != d || !c)
			return c - d;
	}
	return 0;
}
