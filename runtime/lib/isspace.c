/* isspace.c - white space: blank, tab, new line, vertical tab, form feed, carriage return. */
#include <ctype.h>

int isspace(int c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}
