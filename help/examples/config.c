/* config.c - configuration bytes for four families: a high-speed crystal,
   brown-out reset on, the watchdog off, RB5 a port pin (no low-voltage
   programming) and, where the chip has it, port B digital after reset.
   The names of the settings are the chip header's (include/pic<chip>.h).
     quil18 --chip=18F452 config.c     (and 18F4620, 18F45K22, 18F4550) */
#include <pic18.h>

#if defined(_18F452)
__CONFIG(0x300001, OSC_HS);
__CONFIG(0x300002, PWRT_ON & BOR_ON);
__CONFIG(0x300003, WDT_OFF);
__CONFIG(0x300006, LVP_OFF);
#elif defined(_18F4620)
__CONFIG(0x300001, OSC_HS);
__CONFIG(0x300002, PWRT_ON & BOREN_ON);
__CONFIG(0x300003, WDT_OFF);
__CONFIG(0x300005, PBADEN_OFF);
__CONFIG(0x300006, LVP_OFF);
#elif defined(_18F45K22)
__CONFIG(0x300001, FOSC_HSHP);
__CONFIG(0x300002, PWRTEN_ON & BOREN_ON);
__CONFIG(0x300003, WDTEN_OFF);
__CONFIG(0x300005, PBADEN_OFF);
__CONFIG(0x300006, LVP_OFF);
#elif defined(_18F4550)
__CONFIG(0x300001, FOSC_HS);
__CONFIG(0x300002, PWRT_ON & BOR_ON);
__CONFIG(0x300003, WDT_OFF);
__CONFIG(0x300005, PBADEN_OFF);
__CONFIG(0x300006, LVP_OFF);
#endif

void main(void)
{
	TRISB = 0;
	for (;;)
		LATB = PORTA;
}
