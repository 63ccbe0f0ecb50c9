/* fpfl.h - the 32-bit format's routines on their arguments' own bytes: the
   result is built in a's bytes and returned. A routine includes a body of
   fpcore.h. */
#ifndef _FPFL_H_
#define _FPFL_H_

#define FP_RET(v) \
	do { \
		FPL(a) = (v); \
		return a; \
	} while (0)
/* the last statement of the body */
#define FP_LAST(v) \
	FPL(a) = (v); \
	return a
#define FP_M __FL_BITS

#include "fpcore.h"

#endif
