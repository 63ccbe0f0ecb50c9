/* pow.c - x to the power y: e^(y log |x|) with log |x| and the product as a
   head and a tail, so that only the last rounding counts; a negative x needs
   a whole y (odd: a negative result). A y beyond 2^64 gives 0, 1 or an
   infinity without a product that could overflow. */
#include <math.h>
#include "libdefs.h"

extern double __logsplit(double, double *);
extern double __expsplit(double, double *, int *);
extern double __twoprod(double, double, double *);

double pow(double x, double y)
{
	union __dbits u;
	double w, lh, ll, p, pe, h, t;
	int n;
	unsigned char negative = 0;
	if (y == 0.0 || x == 1.0)
		return 1.0;
	if (x != x || y != y)
		return x + y;
	if (fabs(y) > 1.8446744e19) {
		/* |y| beyond 2^64 (an infinite y too): every x but +-1 gives
		   0 or an infinity, as |x| and y lie on one side of 1 and 0 */
		w = fabs(x);
		if (w == 1.0)
			return 1.0;
		if (w < 1.0)
			y = -y;
		if (y < 0.0)
			return 0.0;
		__dset(u, 0x7F800000UL);
		return u.d;
	}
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
	u.d = x;
	if ((__dget(u) & 0x7F800000UL) == 0x7F800000UL) {
		/* x infinite: y > 0 gives infinity, y < 0 gives 0 */
		w = y > 0.0 ? x : 0.0;
		if (negative && w != 0.0)
			return -w;
		return w;
	}
	lh = __logsplit(x, &ll);
	p = __twoprod(y, lh, &pe);
	pe += y * ll;
	if (p + pe > 88.7228394) {
		__dset(u, 0x7F800000UL);
		w = u.d;
	} else if (p + pe < -103.972084)
		w = 0.0;
	else {
		w = p + pe;
		pe = (p - w) + pe;
		h = __expsplit(w, &t, &n);
		w = ldexp(h + (t + h * pe), n);
	}
	if (negative)
		return -w;
	return w;
}
