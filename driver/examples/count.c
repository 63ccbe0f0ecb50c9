/* An example program for the driver: main adds up a table that the start-up
   code copied from program memory into RAM, into a variable it cleared, and
   shows each running sum on port B.
     quil18 --chip=18F452 count.c */
#include <pic18.h>

unsigned char table[4] = {0x10, 0x20, 0x30, 0x40};
unsigned char sum;

void main(void)
{
	unsigned char i;

	TRISB = 0;
	for (i = 0; i < 4; i++) {
		sum += table[i];
		PORTB = sum;
	}
	for (;;)
		;
}
