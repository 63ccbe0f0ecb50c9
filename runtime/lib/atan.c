/* atan.c - the arc tangent: reduced to |x| <= tan(pi/8) through pi/2 - atan(1/x)
   or pi/4 + atan((x-1)/(x+1)), then a polynomial. */
#include <math.h>
#include "libdefs.h"

double atan(double x)
{
	double y, z;
	unsigned char negative = 0;
	if (x < 0.0) {
		x = -x;
		negative = 1;
	}
	if (x > 2.414213562373095) {
		y = 1.5707963267948966192;
		x = -1.0 / x;
	} else if (x > 0.4142135623730950) {
		y = 0.7853981633974483096;
		x = (x - 1.0) / (x + 1.0);
	} else
		y = 0.0;
	z = x * x;
	y += ((( 8.05374449538e-2 * z - 1.38776856032E-1) * z + 1.99777106478E-1) * z - 3.33329491539E-1) * z * x + x;
	if (negative && y != 0.0)
		return -y;
	return y;
}
