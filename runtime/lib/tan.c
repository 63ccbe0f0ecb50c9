/* tan.c - the tangent: the reduction of sin, a polynomial, and -1/t in the
   odd quadrants. */
#include <math.h>
#include "libdefs.h"

double tan(double x)
{
	double y, z;
	long j;
	unsigned char negative = 0;
	if (x < 0.0) {
		x = -x;
		negative = 1;
	}
	j = (long)(x * 1.27323954473516);
	y = (double)j;
	if (j & 1) {
		j++;
		y += 1.0;
	}
	z = ((x - y * 0.78515625) - y * 2.4187564849853515625e-4) - y * 3.77489497744594108e-8;
	x = z * z;
	y = ((((( 9.38540185543E-3 * x + 3.11992232697E-3) * x + 2.44301354525E-2) * x
			+ 5.34112807005E-2) * x + 1.33387994085E-1) * x + 3.33331568548E-1) * x * z + z;
	if (j & 2)
		y = -1.0 / y;
	if (negative)
		return -y;
	return y;
}
