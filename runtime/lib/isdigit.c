/* isdigit.c - a decimal digit. */
#include <ctype.h>

int isdigit(int c)
{
	return c >= '0' && c <= '9';
}
