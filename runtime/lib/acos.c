/* acos.c - the arc cosine, through asin. */
#include <math.h>

double acos(double x)
{
	if (x < -0.5)
		return 3.14159265358979323846 - 2.0 * asin(sqrt(0.5 * (1.0 + x)));
	if (x > 0.5)
		return 2.0 * asin(sqrt(0.5 * (1.0 - x)));
	return 1.5707963267948966192 - asin(x);
}
