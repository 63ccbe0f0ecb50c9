/* fassert.c - reports a failed assertion through putch and stops. */
#include <stdio.h>
#include <assert.h>

static void text(const char *s)
{
	while (*s)
		putch(*s++);
}

void _fassert(int line, const char *file, const char *expression)
{
	char digits[6];
	unsigned char n = 0;
	unsigned int v = (unsigned int)line;
	text("assertion failed: ");
	text(expression);
	text(", file ");
	text(file);
	text(", line ");
	/* The remainders come out lowest digit first, so 120 is stored as 0, 2, 1 and written
	   backwards; testing v afterwards still gives 0 one digit. */
	do {
		digits[n++] = (char)('0' + v % 10);
		v /= 10;
	} while (v);
	while (n)
		putch(digits[--n]);
	putch('\n');
	/* Never returns, so nothing after the failed assertion runs. */
	for (;;)
		continue;
}
