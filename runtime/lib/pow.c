/* pow.c - x to the power y, as e^(y log |x|); a negative x needs a whole y
   (odd: a negative result). */
#include <math.h>
#include "libdefs.h"

double pow(double x, double y)
{
	union __dbits u;
	double r, w;
	unsigned char negative = 0;
	if (y == 0.0)
		return 1.0;
	if (x == 0.0) {
		if (y > 0.0)
			return 0.0;
		__dset(u, 0x7F800000UL);
		return u.d;
	}
	if (x < 0.0) {
		w = floor(y);
		if (w != y) {
			__dset(u, 0x7FC00000UL);
			return u.d;
		}
		x = -x;
		if (fmod(w, 2.0) != 0.0)
			negative = 1;
	}
	r = exp(y * log(x));
	if (negative)
		return -r;
	return r;
}
