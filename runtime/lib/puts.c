/* puts.c - a string and a new line through putch. */
#include <stdio.h>

int puts(const char *s)
{
	while (*s)
		putch(*s++);
	putch('\n');
	return 0;
}
