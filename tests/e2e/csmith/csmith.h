/* The run-time header of the csmith programs (csmith.sh): each program says
   #include "csmith.h" and gets this file, on the target (quil18) and on the
   oracle's AVR (avr-gcc, __AVR__). It replaces csmith's own header, which
   prints with printf and keeps a 1 KB CRC table in RAM:
   - the safe arithmetic wrappers are csmith's own safe_math.h, kept to the
     8-, 16- and 32-bit functions and with the shift counts bounded by the
     width of a 16-bit int (csmith_safe_math.h, written by csmith.sh);
   - transparent_crc() folds a value into a CRC-32 computed bit by bit (the
     same value as csmith's table);
   - platform_main_end() stores the checksum into the volatile global
     csmith_checksum and calls the empty csmith_done(), where the target's
     simulator stops and reads it; on the AVR it also sends "C=<8 hex
     digits>" through USART0, which simavr prints, and sleeps with interrupts
     off, which ends simavr's run (and after CSMITH_AVR_TICKS overflows of Timer1,
     4.19 s of a 16 MHz AVR each, it sends "T=timeout" and sleeps);
   - printf (only called when print_hash_value is set, never here) becomes a
     comma expression cast to void. */
#ifndef CSMITH_H
#define CSMITH_H

#include <stdint.h>
#include <limits.h>

#if INT_MAX != 32767 || LONG_MAX != 2147483647L
#error the csmith programs are generated for a 16-bit int and a 32-bit long
#endif

/* The width of int: shift counts of 8- and 16-bit operands are bounded by it. */
#define CSMITH_INT_BITS 16

#define STATIC static
#define UNDEFINED(v) (v)
#define LOG_INDEX
#define LOG_EXEC
#define FUNC_NAME(x) (safe_##x)
#include "csmith_safe_math.h"
#undef FUNC_NAME

#define INT_BIT (sizeof(int) * CHAR_BIT)
#define _CSMITH_BITFIELD(x) (((x) > INT_BIT) ? ((x) % INT_BIT) : (x))

#define printf (void)
#define transparent_crc(v, name, flag) csmith_crc((uint32_t)(v))
#define transparent_crc_bytes(p, n, name, flag) csmith_crc_bytes((const unsigned char *)(p), (n))

static uint32_t crc32_context = 0xFFFFFFFFUL;
volatile uint32_t csmith_checksum;

static void csmith_byte(uint8_t b)
{
  uint8_t k;
  crc32_context ^= b;
  for (k = 0; k < 8; k++) {
    if (crc32_context & 1)
      crc32_context = (crc32_context >> 1) ^ 0xEDB88320UL;
    else
      crc32_context >>= 1;
  }
}

static void csmith_crc(uint32_t v)
{
  csmith_byte((uint8_t)v);
  csmith_byte((uint8_t)(v >> 8));
  csmith_byte((uint8_t)(v >> 16));
  csmith_byte((uint8_t)(v >> 24));
}

static void csmith_crc_bytes(const unsigned char *p, int n)
{
  int i;
  for (i = 0; i < n; i++)
    csmith_byte(p[i]);
}

static void crc32_gentab(void)
{
}

#ifdef __AVR__
static void csmith_avr_begin(void);
#endif

static void platform_main_begin(void)
{
#ifdef __AVR__
  csmith_avr_begin();
#endif
}

void csmith_done(void)
{
}

#ifdef __AVR__
#include <avr/io.h>
#include <avr/interrupt.h>
#include <avr/sleep.h>

static void csmith_put(char c)
{
  while (!(UCSR0A & (1 << UDRE0)))
    ;
  UDR0 = c;
}

/* The oracle's run is bounded in simulated time, so that whether it ends does not depend on the
   machine's load: Timer1 overflows every 65536 * 1024 cycles (4.19 s at 16 MHz); after
   CSMITH_AVR_TICKS overflows the program sends "T=timeout" and sleeps. */
#ifndef CSMITH_AVR_TICKS
#define CSMITH_AVR_TICKS 4
#endif
static volatile uint8_t csmith_ticks;

ISR(TIMER1_OVF_vect)
{
  const char *m = "T=timeout\n";
  if (++csmith_ticks < CSMITH_AVR_TICKS)
    return;
  UCSR0B = 1 << TXEN0;
  while (*m)
    csmith_put(*m++);
  sleep_mode();
}

static void csmith_avr_begin(void)
{
  TCCR1A = 0;
  TCCR1B = (1 << CS12) | (1 << CS10);
  TIMSK1 = 1 << TOIE1;
  sei();
}

static void csmith_report(uint32_t v)
{
  int8_t i;
  UCSR0B = 1 << TXEN0;
  csmith_put('C');
  csmith_put('=');
  for (i = 28; i >= 0; i -= 4)
    csmith_put("0123456789ABCDEF"[(v >> i) & 15]);
  csmith_put('\n');
  cli();
  sleep_mode();
}
#endif

static void platform_main_end(uint32_t crc, int flag)
{
  (void)flag;
#ifdef CSMITH_CHECKSUM_XOR
  crc ^= CSMITH_CHECKSUM_XOR;   /* the harness's own test: a wrong checksum must be told from a right one */
#endif
  csmith_checksum = crc;
  csmith_done();
#ifdef __AVR__
  csmith_report(crc);
#endif
}

#endif
