/* main.c - the main file of multi/: greets once, then reports port A
   whenever it changes. */
#include <pic18.h>
#include "uart.h"

static const char hex_digits[] = "0123456789ABCDEF";

void main(void)
{
	unsigned char last = 0xFF, now;
	char text[4];

	uart_init();
	uart_send("ready\r\n");
	for (;;) {
		now = PORTA;
		if (now != last) {
			last = now;
			text[0] = hex_digits[now >> 4];
			text[1] = hex_digits[now & 15];
			text[2] = '\n';
			text[3] = 0;
			uart_send(text);
		}
	}
}
