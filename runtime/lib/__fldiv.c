/* __fldiv.c - div of two double values (the 32-bit format), on the
   arguments' own bytes (fpfl.h). */
#include "fpfl.h"

double __fldiv(double a, double b)
{
#include "fpdiv.h"
}
