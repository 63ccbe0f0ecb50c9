/* rand.c - pseudo-random numbers from 0 to RAND_MAX (a linear congruential
   sequence); srand starts the sequence again from a seed. */
#include <stdlib.h>
#include "libdefs.h"

static __u32 seed = 1;

int rand(void)
{
	seed = seed * 1103515245UL + 12345UL;
	return (int)((seed >> 16) & 0x7FFF);
}

void srand(unsigned int s)
{
	seed = s;
}
