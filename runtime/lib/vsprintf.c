/* vsprintf.c - formatted output into a buffer, from an argument list. */
#include <stdio.h>

int vsprintf(char *s, const char *f, va_list ap)
{
	return _doprnt(s, f, ap);
}
