/* isalpha.c - a letter. */
#include <ctype.h>

int isalpha(int c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
