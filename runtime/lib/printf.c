/* printf.c - formatted output through putch. */
#include <stdio.h>

int printf(const char *f, ...)
{
	va_list ap;
	int n;
	va_start(ap, f);
	n = _doprnt(0, f, ap);
	va_end(ap);
	return n;
}
