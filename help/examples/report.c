/* report.c - text through the serial port: printf sends each character to
   putch, which waits for the transmitter; sprintf writes into a buffer and
   returns the number of characters.
     quil18 --chip=18F452 report.c */
#define _XTAL_FREQ 20000000
#include <pic18.h>
#include <stdio.h>

char line[24];
int length;

void putch(char c)
{
	while (!TXIF)
		continue;
	TXREG = c;
}

void main(void)
{
	unsigned char i;

	SPBRG = 129;		/* 9600 baud at 20 MHz with BRGH = 1 */
	TXSTA = 0x24;		/* transmitter on, BRGH */
	RCSTA = 0x80;		/* serial port on */
	for (i = 0; i < 3; i++)
		printf("count %u\r\n", i);
	length = sprintf(line, "%d mV", 1234);
	printf("%s is %d characters\r\n", line, length);
	for (;;)
		;
}
