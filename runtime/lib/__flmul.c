/* __flmul.c - mul of two double values (the 32-bit format), on the
   arguments' own bytes (fpfl.h). */
#include "fpfl.h"

double __flmul(double a, double b)
{
#include "fpmul.h"
}
