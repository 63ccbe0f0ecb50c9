/* places.c - where objects live: a buffer at an absolute address, bit
   flags, a persistent count of warm starts, a table in program memory and a
   variable in the access bank.
     quil18 --chip=18F452 places.c */
#include <pic18.h>

unsigned char samples[8] @ 0x300;	/* at 300h, whatever else the program holds */
bit is_full;				/* one bit, set and tested by single instructions */
persistent unsigned int warm_starts;	/* neither cleared nor initialised at start-up */
persistent unsigned int magic;		/* tells a warm start from a cold one */
near unsigned char fill;		/* in the access bank */
const unsigned char steps[8] = {1, 2, 4, 8, 16, 32, 64, 128};	/* in program memory */

void main(void)
{
	if (magic != 0xA55A) {		/* power-up: the persistent values are garbage */
		magic = 0xA55A;
		warm_starts = 0;
	} else {
		warm_starts++;
	}
	TRISB = 0;
	for (;;) {
		samples[fill] = steps[fill] | PORTA;
		if (++fill == sizeof samples) {
			fill = 0;
			is_full = 1;
		}
		if (is_full)
			LATB = samples[(unsigned char)warm_starts & 7];
	}
}
