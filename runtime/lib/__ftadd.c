/* __ftadd.c - add of two float values (the 24-bit format), on the
   arguments' own bytes (fpft.h). */
#include "fpft.h"

float __ftadd(double a, double b)
{
#include "fpadd.h"
}
