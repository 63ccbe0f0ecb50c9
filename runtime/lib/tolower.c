/* tolower.c - a capital letter as a small one; anything else unchanged. */
#include <ctype.h>

int tolower(int c)
{
	if (c >= 'A' && c <= 'Z')
		return c - 'A' + 'a';
	return c;
}
