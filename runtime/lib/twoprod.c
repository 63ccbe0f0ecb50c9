/* twoprod.c - a * b as the rounded product (returned) and its exact rounding
   error (*e), by splitting both factors in halves whose products are exact
   (Dekker): the split constant is 2^12 + 1 for the 32-bit format and
   2^8 + 1 for the 24-bit one (16 significant bits). */
#include "libdefs.h"

double __twoprod(double a, double b, double *e)
{
	double k, c, ah, al, bh, bl, p;
	k = sizeof(double) == 4 ? 4097.0 : 257.0;
	c = k * a;
	ah = c - (c - a);
	al = a - ah;
	c = k * b;
	bh = c - (c - b);
	bl = b - bh;
	p = a * b;
	/* a term a statement (a line's code stays short for the debug file) */
	c = ah * bh - p;
	c += ah * bl;
	c += al * bh;
	*e = c + al * bl;
	return p;
}
