/* asin.c - the arc sine: for |x| > 1/2 through pi/2 - 2 asin(sqrt((1-|x|)/2)),
   then a polynomial. */
#include <math.h>
#include "libdefs.h"

double asin(double x)
{
	union __dbits u;
	double a, z;
	unsigned char negative = 0, flag = 0;
	if (x < 0.0) {
		negative = 1;
		x = -x;
	}
	if (x > 1.0) {
		__dset(u, 0x7FC00000UL);
		return u.d;
	}
	if (x > 0.5) {
		z = 0.5 * (1.0 - x);
		a = sqrt(z);
		flag = 1;
	} else {
		a = x;
		z = a * a;
	}
	z = (((( 4.2163199048E-2 * z + 2.4181311049E-2) * z + 4.5470025998E-2) * z
		+ 7.4953002686E-2) * z + 1.6666752422E-1) * z * a + a;
	if (flag) {
		z = z + z;
		z = 1.5707963267948966192 - z;
	}
	if (negative && z != 0.0)
		return -z;
	return z;
}
