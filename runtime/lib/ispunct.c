/* ispunct.c - a printing character that is neither a letter, a digit nor the blank. */
#include <ctype.h>

int ispunct(int c)
{
	return c > 0x20 && c <= 0x7E && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
}
