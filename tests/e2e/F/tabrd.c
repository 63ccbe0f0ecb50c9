/* Stage F: table reads in an interrupt while the main line reads tables.
   Timer 0 interrupts about every 100 cycles; the handler reads a ROM table of its
   own, which loads the table pointer and the table latch. The main line
   reads ROM tables all the time, so interrupts land between its table
   reads and the moves out of the latch: the handler must give both back. */
#include "e2e.h"

#ifdef E2E_TARGET
volatile u8 INTCON @ 0xFF2;
volatile u8 T0CON @ 0xFD5;
volatile u8 TMR0L @ 0xFD6;
#endif

const u8 squares[16] = { 0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121, 144, 169, 196, 225 };
const u16 powers[8] = { 1, 10, 100, 1000, 10000, 20000, 40000, 65535 };
const u8 noise[4] = { 0xA5, 0x5A, 0xFF, 0x3C };

static volatile u16 ticks;
static volatile u8 isr_sum;

#ifdef E2E_TARGET
static void interrupt high_isr(void) {
  if (INTCON & 0x04) {
    INTCON = INTCON & 0xFB;
    TMR0L = 161;          /* the next interrupt about 100 cycles on: every phase of the loop is met */
    ticks++;
    isr_sum = U8(isr_sum + noise[U8(ticks) & 3]);
  }
}
#endif

void main(void) {
  u16 i, w = 0;
  u8 s = 0, bad = 0;
#ifdef E2E_TARGET
  T0CON = 0xC8;           /* 8 bits, no prescaler */
  INTCON = 0xA0;          /* GIE, TMR0IE */
#endif
  for (i = 0; i < 3000; i++) {
    u8 k = U8(i & 15);
    s = U8(s + squares[k]);
    w = U16(w + powers[k & 7]);
    if (squares[k] != U8(k * k)) bad++;
  }
#ifdef E2E_TARGET
  INTCON = 0;
  CHECK8(ticks > 1000);
#else
  CHECK8(1);
#endif
  CHECK8(s);
  CHECK16(w);
  CHECK8(bad);
  done();
}
