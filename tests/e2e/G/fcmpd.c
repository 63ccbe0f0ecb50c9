/* fcmp.c on `double`: without 32-bit doubles the 3-byte format, through the
   same routines as float. */
#define E2E_REAL_DOUBLE 1
#include "fcmp.c"
