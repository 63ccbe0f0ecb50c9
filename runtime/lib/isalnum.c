/* isalnum.c - a letter or a digit. */
#include <ctype.h>

int isalnum(int c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
