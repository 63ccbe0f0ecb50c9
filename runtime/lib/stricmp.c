/* stricmp.c - compares two strings without regard to the case of letters. */
#include <string.h>
#include <ctype.h>

int stricmp(const char *a, const char *b)
{
	int c, d;
	do {
		c = tolower((unsigned char)*a++);
		d = tolower((unsigned char)*b++);
	} while (c && c == d);
	return c - d;
}
