/* atan2.c - the angle of the point (x, y), from -pi to pi: atan of |y/x|,
   taken from pi (in two parts) when x is negative. */
#include <math.h>

double atan2(double y, double x)
{
	double z;
	if (x != x || y != y)
		return x + y;
	if (y == 0.0) {
		if (x < 0.0)
			return 3.1415927410125732 + -8.742277657347586e-08;
		return 0.0;
	}
	if (x == 0.0) {
		if (y > 0.0)
			return 1.5707963705062866 + -4.371138828673793e-08;
		return -1.5707963705062866 - -4.371138828673793e-08;
	}
	z = atan(fabs(y / x));
	if (x < 0.0)
		z = 3.1415927410125732 - (z - -8.742277657347586e-08);
	if (y < 0.0)
		return -z;
	return z;
}
