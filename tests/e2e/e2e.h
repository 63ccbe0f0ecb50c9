/* The frame of an end-to-end kernel. A kernel stores each result with
 * CHECK(x) and ends with FINISH(). Built for the target, the results stay in
 * the global array `results` and `done` is the address the harness stops at;
 * built for the host (with -DQUIL18_HOST), done() prints the results, one per
 * line, so the two runs can be compared. Intermediate values are cast to the
 * kernel's fixed-width types (I16(a * b)), so the host's wider int changes
 * nothing. */
#ifndef E2E_H
#define E2E_H

#ifdef QUIL18_HOST
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
typedef int8_t i8;
typedef uint8_t u8;
typedef int16_t i16;
typedef uint16_t u16;
typedef int32_t i32;
typedef uint32_t u32;
#else
typedef signed char i8;
typedef unsigned char u8;
typedef int i16;
typedef unsigned int u16;
typedef long i32;
typedef unsigned long u32;
#endif

#define I8(x) ((i8)(x))
#define U8(x) ((u8)(x))
#define I16(x) ((i16)(x))
#define U16(x) ((u16)(x))
#define I32(x) ((i32)(x))
#define U32(x) ((u32)(x))

#ifndef N_RESULTS
#define N_RESULTS 64
#endif

u16 results[N_RESULTS];
u8 n_results;

#define CHECK(x) (results[n_results++] = (u16)(x))
#define CHECK32(x) (CHECK((u32)(x) & 0xFFFF), CHECK((u32)(x) >> 16))

#ifdef QUIL18_HOST
static void done(void)
{
  unsigned i;
  for (i = 0; i < n_results; i++)
    printf("%u\n", (unsigned)results[i]);
  exit(0);
}
#define FINISH() done()
#else
void done(void)
{
}
#define FINISH() \
  do {           \
    done();      \
    for (;;)     \
      ;          \
  } while (0)
#endif

#endif
