/* pic18.h - what a PIC18 program includes: the registers, bits and
   configuration settings of the chip being compiled for, and helpers for
   delays, interrupts, the data EEPROM and reading program memory. */
#ifndef _PIC18_H_
#define _PIC18_H_

#include <pic18chip.h>

#define ___mkstr1(x) #x
#define ___mkstr(x) ___mkstr1(x)

/* Configuration bytes: __CONFIG(0x300001, OSC_HS & OSCS_OFF), placed in
   psect config from the chip's first configuration word (_CONFIG_BASE:
   300000h, or the top of flash on parts that keep them there). */
#define __CONFIG(address, value) \
	asm("\tpsect\tconfig,class=CONFIG,delta=1"); \
	asm("\torg\t(" ___mkstr(address) ")-" ___mkstr(_CONFIG_BASE)); \
	asm("\tdb\t" ___mkstr(value))

/* Initial contents of the data EEPROM, eight bytes at a time. */
#define __EEPROM_DATA(a, b, c, d, e, f, g, h) \
	asm("\tpsect\teeprom_data,class=EEDATA,delta=1"); \
	asm("\tdb\t" ___mkstr(a) "," ___mkstr(b) "," ___mkstr(c) "," ___mkstr(d) "," \
	    ___mkstr(e) "," ___mkstr(f) "," ___mkstr(g) "," ___mkstr(h))

/* Single instructions. */
#define NOP() asm("\tnop")
#define CLRWDT() asm("\tclrwdt")
#define SLEEP() asm("\tsleep")
#define RESET() asm("\treset")

/* Interrupts on and off (GIE, bit 7 of INTCON). */
#define ei() (INTCON |= 0x80)
#define di() (INTCON &= 0x7F)

/* Delays: __delay(n) takes exactly n instruction cycles (n a constant of at
   most 197376; a longer count is error 1680). __delay_us and __delay_ms need
   _XTAL_FREQ, the oscillator frequency in Hz; an instruction cycle is four
   oscillator periods, so one call reaches 39 ms at 20 MHz: make a longer
   delay a loop of shorter ones. */
extern void __delay(unsigned long);
#define __delay_us(x) __delay((unsigned long)(x) * (_XTAL_FREQ / 4000UL) / 1000UL)
#define __delay_ms(x) __delay((unsigned long)(x) * (_XTAL_FREQ / 4000UL))

/* Data EEPROM through the chip's EECON1, EECON2, EEADR(H) and EEDATA. */
#if defined(_EEPROMSIZE) && _EEPROMSIZE > 256
#define __EEADRH_SET(a) EEADRH = (unsigned char)((unsigned int)(a) >> 8),
#else
#define __EEADRH_SET(a)
#endif
/* The byte at address a. */
#define EEPROM_READ(a) \
	(__EEADRH_SET(a) EEADR = (unsigned char)(a), EECON1 &= 0x3F, EECON1 |= 0x01, EEDATA)
/* Writes v at address a, with interrupts held off during the unlock
   sequence; waits for a write still in progress first. */
#define EEPROM_WRITE(a, v) \
	do { \
		unsigned char __gie; \
		while (EECON1 & 0x02) \
			continue; \
		__EEADRH_SET(a) EEADR = (unsigned char)(a); \
		EEDATA = (v); \
		EECON1 &= 0x3F; \
		EECON1 |= 0x04; \
		__gie = (unsigned char)(INTCON & 0x80); \
		INTCON &= 0x7F; \
		EECON2 = 0x55; \
		EECON2 = 0xAA; \
		EECON1 |= 0x02; \
		if (__gie) \
			INTCON |= 0x80; \
		EECON1 &= 0xFB; \
	} while (0)
#define eeprom_read(a) EEPROM_READ(a)
#define eeprom_write(a, v) EEPROM_WRITE(a, v)

/* Program memory: the byte at a code address (through TBLPTR and TABLAT). */
extern unsigned char flash_read(unsigned long);
#define FLASH_READ(a) flash_read(a)

#endif
