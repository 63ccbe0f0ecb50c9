/* toupper.c - a small letter as a capital; anything else unchanged. */
#include <ctype.h>

int toupper(int c)
{
	if (c >= 'a' && c <= 'z')
		return c - 'a' + 'A';
	return c;
}
