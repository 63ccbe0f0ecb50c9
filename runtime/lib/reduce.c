/* reduce.c - x - y pi/4 for sin, cos and tan, as a head (returned) and a
   tail (*lo): pi/4 in three parts, the first two short enough that y times
   them is exact, and the rounding of each subtraction kept in the tail. */
#include "libdefs.h"

double __reduce(double x, double y, double *lo)
{
	double a, b, z, p;
	a = x - y * 0.78515625;
	p = y * 2.4187564849853515625e-4;
	b = a - p;
	*lo = (a - b) - p;
	p = y * 3.774895063202166e-08;
	z = b - p;
	*lo += (b - z) - p;
	return z;
}
