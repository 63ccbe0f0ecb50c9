/* Shared by every module of the 20-file program. */
#ifndef COMMON_H
#define COMMON_H
#define N_MODULES 20
typedef unsigned char u8;
extern volatile u8 results[N_MODULES];
u8 step(u8 x);
#endif
