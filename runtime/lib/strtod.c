/* strtod.c - a double from the start of a string: sign, digits with an
   optional point, optional exponent. Nine significant digits are kept
   exactly, then scaled by a power of ten built from exact powers (a
   division for negative exponents). */
#include <stdlib.h>
#include <ctype.h>
#include "libdefs.h"

static double ten_power(int n)
{
	double r = 1.0, p = 10.0;
	while (n) {
		if (n & 1)
			r *= p;
		p *= p;
		n >>= 1;
	}
	return r;
}

double strtod(const char *s, char **end)
{
	const char *p = s;
	unsigned char negative = 0, any = 0, digits = 0;
	__u32 m = 0;
	int e10 = 0, e, esign;
	double r;
	while (isspace((unsigned char)*p))
		p++;
	if (*p == '-') {
		negative = 1;
		p++;
	} else if (*p == '+')
		p++;
	for (; *p >= '0' && *p <= '9'; p++) {
		any = 1;
		if (digits < 9) {
			m = m * 10 + (__u32)(*p - '0');
			if (m)
				digits++;
		} else
			e10++;
	}
	if (*p == '.') {
		for (p++; *p >= '0' && *p <= '9'; p++) {
			any = 1;
			if (digits < 9) {
				m = m * 10 + (__u32)(*p - '0');
				if (m)
					digits++;
				e10--;
			}
		}
	}
	if (!any) {
		if (end)
			*end = (char *)s;
		return 0.0;
	}
	if ((*p == 'e' || *p == 'E') &&
	    ((p[1] >= '0' && p[1] <= '9') || ((p[1] == '+' || p[1] == '-') && p[2] >= '0' && p[2] <= '9'))) {
		p++;
		esign = 1;
		if (*p == '-' || *p == '+') {
			if (*p == '-')
				esign = -1;
			p++;
		}
		for (e = 0; *p >= '0' && *p <= '9'; p++)
			if (e < 1000)
				e = e * 10 + (*p - '0');
		e10 += esign * e;
	}
	if (end)
		*end = (char *)p;
	r = (double)m;
	if (m == 0)
		return 0.0;
	if (e10 > 0)
		r = e10 > 60 ? r * 1e38 * 1e38 : r * ten_power(e10);
	else if (e10 < 0) {
		if (e10 < -38) {
			r /= 1e38;
			e10 += 38;
		}
		r = e10 < -60 ? 0.0 : r / ten_power(-e10);
	}
	if (r == 0.0)
		return 0.0;
	if (negative)
		return -r;
	return r;
}
