/* Kernels of the end-to-end tests: fixed-width types, and CHECK, which
   stores a result byte by byte into results[]. Built for the target
   (E2E_TARGET, through premac) and for the host (gcc, <stdint.h>), the same
   kernel must give the same bytes. */
#ifndef E2E_H
#define E2E_H
#ifdef E2E_TARGET
typedef signed char i8;
typedef unsigned char u8;
typedef int i16;
typedef unsigned int u16;
typedef long i32;
typedef unsigned long u32;
#ifndef __SDCC   /* the bench's peer compiler has no 24-bit integers */
typedef short long i24;
typedef unsigned short long u24;
#define I24(x) ((i24)(x))
#define U24(x) ((u24)(x))
#endif
#else
#include <stdint.h>
typedef int8_t i8;
typedef uint8_t u8;
typedef int16_t i16;
typedef uint16_t u16;
typedef int32_t i32;
typedef uint32_t u32;
/* The host keeps 24-bit values in 32 bits, wrapped to 24 by I24 and U24. */
typedef int32_t i24;
typedef uint32_t u24;
#define I24(x) ((i24)((int32_t)((uint32_t)(x) << 8) >> 8))
#define U24(x) ((u24)((uint32_t)(x) & 0xFFFFFFu))
#define main kernel_main
#endif
#define I8(x) ((i8)(x))
#define U8(x) ((u8)(x))
#define I16(x) ((i16)(x))
#define U16(x) ((u16)(x))
#define I32(x) ((i32)(x))
#define U32(x) ((u32)(x))

#define RESULTS_MAX 200
/* On the target only the harness reads results[]: volatile keeps its stores. */
#ifdef E2E_TARGET
#define E2E_RESULTS volatile u8
#else
#define E2E_RESULTS u8
#endif
extern E2E_RESULTS results[RESULTS_MAX];
extern u8 n_results;
void done(void);
#define CHECK8(x) (results[n_results++] = U8(x))
#define CHECK16(x) (CHECK8(U16(x)), CHECK8(U16(x) >> 8))
#define CHECK24(x) (CHECK16(U24(x)), CHECK8(U24(x) >> 16))
#define CHECK32(x) (CHECK16(U32(x)), CHECK16(U32(x) >> 16))
#endif
