/* strtox.c - the number at the start of a string in a base from 2 to 36 (0:
   decimal, octal after 0, hexadecimal after 0x), for strtol and strtoul.
   White space and a sign may come first. A value beyond the range gives the
   bound (for signed: LONG_MAX or LONG_MIN; unsigned: ULONG_MAX); *end
   points after the last digit, or at s when there is none. */
#include <stdlib.h>
#include <ctype.h>
#include "libdefs.h"

static int digit_value(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'z')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'Z')
		return c - 'A' + 10;
	return 99;
}

__u32 __strtox(const char *s, char **end, int base, unsigned char is_signed)
{
	const char *p = s;
	unsigned char negative = 0, any = 0, over = 0;
	__u32 acc = 0, limit, cutoff;
	int d, cutlim;
	while (isspace((unsigned char)*p))
		p++;
	if (*p == '-') {
		negative = 1;
		p++;
	} else if (*p == '+')
		p++;
	if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit((unsigned char)p[2])) {
		p += 2;
		base = 16;
	} else if (base == 0)
		base = p[0] == '0' ? 8 : 10;
	if (base < 2 || base > 36) {
		if (end)
			*end = (char *)s;
		return 0;
	}
	limit = 0xFFFFFFFFUL;
	if (is_signed)
		limit = negative ? 0x80000000UL : 0x7FFFFFFFUL;
	cutoff = limit / (__u32)base;
	cutlim = (int)(limit % (__u32)base);
	for (;; p++) {
		d = digit_value(*p);
		if (d >= base)
			break;
		any = 1;
		if (over || acc > cutoff || (acc == cutoff && d > cutlim))
			over = 1;
		else
			acc = acc * (__u32)base + (__u32)d;
	}
	if (end)
		*end = (char *)(any ? p : s);
	if (over)
		return limit;
	if (negative)
		return 0 - acc;
	return acc;
}
