/* farith.c with the 3-byte float also under 32-bit doubles: the float routines
   then take binary32 arguments (run with E2E_IEEE_DBL=1). */
#define E2E_REAL3 1
#include "farith.c"
