/* blink.c - an LED on RB0 of an 18F452 with a 20 MHz crystal, on for
   100 ms and off for 100 ms. One in-line delay reaches 39 ms at 20 MHz, so
   the 100 ms are ten delays of 10 ms.
     quil18 --chip=18F452 blink.c */
#define _XTAL_FREQ 20000000	/* the oscillator frequency, for the delays */
#include <pic18.h>

__CONFIG(0x300001, OSC_HS);		/* high-speed crystal */
__CONFIG(0x300002, PWRT_ON & BOR_ON);	/* power-up timer, brown-out reset */
__CONFIG(0x300003, WDT_OFF);		/* no watchdog */
__CONFIG(0x300006, LVP_OFF);		/* RB5 is a port pin, not low-voltage programming */

static void wait_100ms(void)
{
	unsigned char i;

	for (i = 0; i < 10; i++)
		__delay_ms(10);
}

void main(void)
{
	TRISB0 = 0;		/* RB0 drives the LED */
	for (;;) {
		LATB0 = 1;
		wait_100ms();
		LATB0 = 0;
		wait_100ms();
	}
}
