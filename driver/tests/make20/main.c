/* The 20-file program: module n (m02.c ... m20.c, written by the test)
   gives fn(x); main stores each answer in results[] and stops at done(). */
#include "common.h"
#include "mods.h"

volatile u8 results[N_MODULES];
static u8 base = 5;

u8 step(u8 x) { return (u8)(x + base); }

void done(void) {}

#ifdef __QUIL18__
void main(void)
{
	results[0] = step(1);
	ALL_CALLS
	done();
	for (;;)
		;
}
#else
#include <stdio.h>
int main(void)
{
	int i;
	results[0] = step(1);
	ALL_CALLS
	for (i = 0; i < N_MODULES; i++)
		printf("%02x\n", results[i]);
	return 0;
}
#endif
