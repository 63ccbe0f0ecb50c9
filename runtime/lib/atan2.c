/* atan2.c - the angle of the point (x, y), from -pi to pi. */
#include <math.h>

double atan2(double y, double x)
{
	double a;
	if (x == 0.0) {
		if (y > 0.0)
			return 1.5707963267948966192;
		if (y < 0.0)
			return -1.5707963267948966192;
		return 0.0;
	}
	a = atan(y / x);
	if (x < 0.0) {
		if (y < 0.0)
			return a - 3.14159265358979323846;
		return a + 3.14159265358979323846;
	}
	return a;
}
