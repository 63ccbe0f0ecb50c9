/* __flge.c - a >= b for double values (false when either is NaN): 3 when
   they are equal (-0 equals +0), 1 when a > b, 0 when a < b, 2 when a NaN
   makes them unordered, on the arguments' own bytes (every float
   comparison is a call of this: no second call and copies). */
#include "fpcore.h"

__u8 __flge(double a, double b)
{
#include "fpge.h"
}
