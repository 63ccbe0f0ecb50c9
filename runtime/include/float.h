/* float.h - characteristics of the floating types. float is 24 bits: the
   32-bit IEEE single format without its low mantissa byte (15 stored
   mantissa bits, 8 exponent bits). double is the same 24-bit format unless
   32-bit doubles are chosen, when it is the IEEE single format. */
#ifndef _FLOAT_H_
#define _FLOAT_H_

#define FLT_RADIX 2
#define FLT_ROUNDS 1

#define FLT_MANT_DIG 16
#define FLT_DIG 4
#define FLT_EPSILON 3.05175781e-05
#define FLT_MIN_EXP (-125)
#define FLT_MIN 1.17549435e-38
#define FLT_MIN_10_EXP (-37)
#define FLT_MAX_EXP 128
#define FLT_MAX 3.40277175e+38
#define FLT_MAX_10_EXP 38

#if sizeof(double) == 4
#define DBL_MANT_DIG 24
#define DBL_DIG 6
#define DBL_EPSILON 1.1920929e-07
#define DBL_MAX 3.40282347e+38
#else
#define DBL_MANT_DIG 16
#define DBL_DIG 4
#define DBL_EPSILON 3.05175781e-05
#define DBL_MAX 3.40277175e+38
#endif
#define DBL_MIN_EXP (-125)
#define DBL_MIN 1.17549435e-38
#define DBL_MIN_10_EXP (-37)
#define DBL_MAX_EXP 128
#define DBL_MAX_10_EXP 38

#define LDBL_MANT_DIG DBL_MANT_DIG
#define LDBL_DIG DBL_DIG
#define LDBL_EPSILON DBL_EPSILON
#define LDBL_MIN_EXP DBL_MIN_EXP
#define LDBL_MIN DBL_MIN
#define LDBL_MIN_10_EXP DBL_MIN_10_EXP
#define LDBL_MAX_EXP DBL_MAX_EXP
#define LDBL_MAX DBL_MAX
#define LDBL_MAX_10_EXP DBL_MAX_10_EXP

#endif
