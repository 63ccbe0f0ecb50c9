/* sincos.c - sine (shift 0) or cosine (shift 2): x reduced by multiples of
   pi/4 (pi/4 in three parts) to |r| <= pi/4, octant j, then the sine or
   cosine polynomial. */
#include <math.h>
#include "libdefs.h"

extern double __reduce(double, double, double *);

double __sincos(double x, unsigned char shift)
{
	double y, z, lo;
	long j;
	unsigned char negative = 0, octant;
	union __dbits u;
	if (x - x != 0.0) {
		/* an infinity or a NaN */
		__dset(u, 0x7FC00000UL);
		return u.d;
	}
	if (x < 0.0) {
		x = -x;
		if (shift == 0)
			negative = 1;
	}
	j = (long)(x * 1.27323954473516);
	y = (double)j;
	if (j & 1) {
		j++;
		y += 1.0;
	}
	octant = (unsigned char)((j + shift) & 7);
	if (octant > 3) {
		negative ^= 1;
		octant -= 4;
	}
	x = __reduce(x, y, &lo);
	z = x * x;
	if (octant == 1 || octant == 2) {
		y = ((2.443315711809948E-005 * z - 1.388731625493765E-003) * z + 4.166664568298827E-002) * z * z;
		y -= 0.5 * z;
		y -= x * lo;
		y += 1.0;
	} else {
		y = ((-1.9515295891E-4 * z + 8.3321608736E-3) * z - 1.6666654611E-1) * z * x;
		y += lo * (1.0 - 0.5 * z);
		y += x;
	}
	if (y == 0.0)
		return 0.0;
	if (negative)
		return -y;
	return y;
}
