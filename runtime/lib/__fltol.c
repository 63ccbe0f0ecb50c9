/* __fltol.c - a double value truncated to a long, on the argument's own
   bytes. */
#include "fpcore.h"

__s32 __fltol(double a)
{
#include "fptol.h"
}
