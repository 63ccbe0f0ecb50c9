/* stdlib.h - conversions, sorting and searching, random numbers,
   integer arithmetic. */
#ifndef _STDLIB_H_
#define _STDLIB_H_

#include <stddef.h>

typedef struct { int quot; int rem; } div_t;
typedef struct { long quot; long rem; } ldiv_t;

/* Equal to INT_MAX, so RAND_MAX + 1 overflows an int; widen to long before scaling. */
#define RAND_MAX 32767
#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1

extern int atoi(const char *);
extern long atol(const char *);
extern double atof(const char *);
extern long strtol(const char *, char **, int);
extern unsigned long strtoul(const char *, char **, int);
extern double strtod(const char *, char **);
extern int rand(void);
extern void srand(unsigned int);
extern void qsort(void *, size_t, size_t, int (*)(const void *, const void *));
/* The array must already be in the order that the comparison function defines; the result is null
   when no element matches. */
extern void *bsearch(const void *, const void *, size_t, size_t, int (*)(const void *, const void *));
/* -32768 has no positive counterpart in 16 bits, so keep it out of the argument. */
extern int abs(int);
extern long labs(long);
extern div_t div(int, int);
extern ldiv_t ldiv(long, long);

#endif
