/* isupper.c - a capital letter. */
#include <ctype.h>

int isupper(int c)
{
	return c >= 'A' && c <= 'Z';
}
