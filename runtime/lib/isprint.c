/* isprint.c - a printing character, the blank included. */
#include <ctype.h>

int isprint(int c)
{
	return c >= 0x20 && c <= 0x7E;
}
