/* __fladd.c - add of two double values (the 32-bit format), on the
   arguments' own bytes (fpfl.h). */
#include "fpfl.h"

double __fladd(double a, double b)
{
#include "fpadd.h"
}
