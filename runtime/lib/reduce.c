/* reduce.c - x - y pi/4 for sin, cos and tan, as a head (returned) and a
   tail (*lo): pi/4 in three parts, the first two short enough that y times
   them is exact, and the rounding of each subtraction kept in the tail.
   The parts depend on the format: 8 and 16 bits for binary32, 5 and 5 for
   the 24-bit format (16 significant bits; y below 2^11). */
#include "libdefs.h"

double __reduce(double x, double y, double *lo)
{
	double a, b, z, p;
	a = x - y * (sizeof(double) == 4 ? 0.78515625 : 0.78125);
	p = y * (sizeof(double) == 4 ? 2.4187564849853515625e-4 : 0.004150390625);
	b = a - p;
	*lo = (a - b) - p;
	p = y * (sizeof(double) == 4 ? 3.774895063202166e-08 : -2.2272275517210005e-06);
	z = b - p;
	*lo += (b - z) - p;
	return z;
}
