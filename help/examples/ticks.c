/* ticks.c - timer 0 at the high priority and timer 1 at the low priority,
   each counting its overflows; main reads the counts with the interrupts of
   the counter's level held off.
     quil18 --chip=18F4620 ticks.c */
#include <pic18.h>

volatile unsigned int fast_ticks;	/* timer 0 overflows */
volatile unsigned int slow_ticks;	/* timer 1 overflows */
unsigned int seen;

void interrupt high_isr(void)
{
	if (TMR0IF) {
		TMR0IF = 0;
		fast_ticks++;
	}
}

void interrupt low_priority low_isr(void)
{
	if (TMR1IF) {
		TMR1IF = 0;
		slow_ticks++;
	}
}

void main(void)
{
	IPEN = 1;		/* two priorities */
	TMR0IP = 1;		/* timer 0: high */
	TMR1IP = 0;		/* timer 1: low */
	T0CON = 0xC8;		/* on, 8 bits, no prescaler */
	T1CON = 0x01;		/* on, 16 bits */
	TRISB = 0;
	TMR0IE = 1;
	TMR1IE = 1;
	GIEL = 1;
	GIEH = 1;
	for (;;) {
		GIEH = 0;	/* a 2-byte count is read in two steps */
		seen = fast_ticks;
		GIEH = 1;
		LATB = (unsigned char)(seen >> 8);	/* the count's high byte on port B */
	}
}
