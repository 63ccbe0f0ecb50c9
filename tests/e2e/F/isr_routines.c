/* Stage F: run-time routines on two levels. The high-priority handler and
   the main line both compute statements with several routine results
   (products, quotients, 16 and 32 bits), so each level has its own copies
   of the routines and its own spilled results; the timer interrupts the
   main line's statements anywhere. */
#include "e2e.h"

#ifdef E2E_TARGET
volatile u8 INTCON @ 0xFF2;
volatile u8 T0CON @ 0xFD5;
#endif

static volatile u16 ticks, iw = 5;
static volatile u8 ibad;
u16 wa = 300;
u32 la = 70000;

#ifdef E2E_TARGET
static void interrupt high_isr(void) {
  if (INTCON & 0x04) {
    u16 t;
    u32 l;
    INTCON = INTCON & 0xFB;
    ticks++;
    t = ticks;
    t = t * 3 - t / 7;
    l = la * t - la / t;
    if (l != U32(la * t) - U32(la / t)) ibad++;
    iw = t;
  }
}
#endif

void main(void) {
  u16 i, c = 1, bad = 0;
  u32 s = 0;
#ifdef E2E_TARGET
  T0CON = 0xC4;           /* 8 bits, prescaler 32: an interrupt every 8192 cycles */
  INTCON = 0xA0;          /* GIE, TMR0IE */
#endif
  for (i = 1; i < 400; i++) {
    c = wa * i - c;
    s = la * i - s / i;
    if (U16(c / i) > 1000) bad++;
  }
#ifdef E2E_TARGET
  INTCON = 0;
  CHECK8(ticks > 20);
#else
  CHECK8(1);
#endif
  CHECK16(c);
  CHECK32(s);
  CHECK16(bad);
  CHECK8(ibad);
  done();
}
