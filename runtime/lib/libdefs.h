/* libdefs.h - fixed-width names for the library's own code. On the target
   they are the C types of those widths; the host check of the library maps
   them to the host's fixed-width types (and double to float), so that the
   same sources run there. */
#ifndef _LIBDEFS_H_
#define _LIBDEFS_H_

#ifdef __QUIL18__
typedef unsigned char __u8;
typedef signed char __s8;
typedef unsigned int __u16;
typedef int __s16;
typedef unsigned short long __u24;
typedef signed short long __s24;
typedef unsigned long __u32;
typedef long __s32;
#else
#include <stdint.h>
typedef uint8_t __u8;
typedef int8_t __s8;
typedef uint16_t __u16;
typedef int16_t __s16;
typedef uint32_t __u24;
typedef int32_t __s24;
typedef uint32_t __u32;
typedef int32_t __s32;
#endif

/* The floating-point core works on the bits of an IEEE single, rounding to
   m stored mantissa bits: 23 for the 32-bit format, 15 for the 24-bit one. */
#define __FL_BITS 23
#define __FT_BITS 15
/* The bits of a double argument of a 24-bit routine as an IEEE single: double
   is the 24-bit format unless 32-bit doubles are chosen. */
#define __ftbits(x) (sizeof(double) == 4 ? (x).l : (__u32)(x).u << 8)
extern __u32 __fpadd(__u32, __u32, __u8);
extern __u32 __fpmul(__u32, __u32, __u8);
extern __u32 __fpdiv(__u32, __u32, __u8);
extern __u32 __fpfromlong(__u32, __u8, __u8);
extern __s32 __fptolong(__u32);
extern __u8 __fpge(__u32, __u32);
extern __u32 __fpneg(__u32);

/* The bits of a double as an IEEE single: a 24-bit double is the single
   without its low byte, which reads as 0 and is dropped when stored. The
   library is compiled once for both formats: the parser folds the condition
   of an `if` with the size of double it was given (3), while one of `?:`
   keeps `sizeof(double)` for the code generator, which knows the size the
   program chose; so every choice between the formats is an expression. */
union __dbits {
	double d;
	__u32 l;
	__u24 t;
};
#define __dget(u) (sizeof(double) == 4 ? (u).l : (__u32)(u).t << 8)
#define __dset(u, b) \
	((void)(sizeof(double) == 4 ? ((u).l = (b)) : ((u).t = (__u24)((b) >> 8))))
extern double __fptrunc(double);

#endif
