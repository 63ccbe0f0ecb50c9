/* isgraph.c - a printing character other than the blank. */
#include <ctype.h>

int isgraph(int c)
{
	return c > 0x20 && c <= 0x7E;
}
