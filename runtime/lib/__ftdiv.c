/* __ftdiv.c - div of two float values (the 24-bit format), on the
   arguments' own bytes (fpft.h). */
#include "fpft.h"

float __ftdiv(double a, double b)
{
#include "fpdiv.h"
}
