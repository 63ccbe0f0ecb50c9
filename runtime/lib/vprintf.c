/* vprintf.c - formatted output through putch, from an argument list. */
#include <stdio.h>

int vprintf(const char *f, va_list ap)
{
	return _doprnt(0, f, ap);
}
