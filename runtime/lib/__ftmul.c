/* __ftmul.c - mul of two float values (the 24-bit format), on the
   arguments' own bytes (fpft.h). */
#include "fpft.h"

float __ftmul(double a, double b)
{
#include "fpmul.h"
}
