/* math.h - mathematical functions over double (24 or 32 bits, as the
   compilation chooses). */
#ifndef _MATH_H_
#define _MATH_H_

/* The largest finite value of the 24-bit format, the same number as FLT_MAX in float.h, so it is
   not an infinity. */
#define HUGE_VAL 3.40277175e+38

extern double fabs(double);
extern double floor(double);
extern double ceil(double);
extern double fmod(double, double);
extern double modf(double, double *);
extern double frexp(double, int *);
extern double ldexp(double, int);
extern double sqrt(double);
extern double exp(double);
extern double log(double);
extern double log10(double);
extern double pow(double, double);
extern double sin(double);
extern double cos(double);
extern double tan(double);
/* asin and acos return a NaN for an argument outside -1 to 1, such as 1.5, and set no error
   variable. */
extern double asin(double);
extern double acos(double);
extern double atan(double);
extern double atan2(double, double);
extern double sinh(double);
extern double cosh(double);
extern double tanh(double);

#endif
