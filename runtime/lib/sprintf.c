/* sprintf.c - formatted output into a buffer, ended by a zero. */
#include <stdio.h>

int sprintf(char *s, const char *f, ...)
{
	va_list ap;
	int n;
	va_start(ap, f);
	n = _doprnt(s, f, ap);
	va_end(ap);
	return n;
}
