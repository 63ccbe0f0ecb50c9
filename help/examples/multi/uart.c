/* uart.c - the serial port at 9600 baud (20 MHz crystal): each character
   waits for the transmitter. */
#include <pic18.h>
#include "uart.h"

void uart_init(void)
{
	SPBRG = 129;		/* 9600 baud at 20 MHz, BRGH = 1 */
	TXSTA = 0x24;		/* transmitter on, BRGH */
	RCSTA = 0x80;		/* serial port on */
}

void uart_send(const char *text)
{
	while (*text) {
		while (!TXIF)
			continue;
		TXREG = *text++;
	}
}
