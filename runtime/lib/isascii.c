/* isascii.c - a 7-bit character. */
#include <ctype.h>

int isascii(int c)
{
	return c >= 0 && c <= 0x7F;
}
