/* Stage E: __delay(n) and __delay3(n) take exactly n and 3n cycles. Timer 1
   counts instruction cycles in gpsim: it runs from the store that starts it
   to the store that stops it, and the same window without a delay gives
   the overhead to subtract. The host build records n (3n) itself. */
#include "e2e.h"

#ifdef E2E_TARGET
volatile u8 TMR1L @ 0xFCE;
volatile u8 TMR1H @ 0xFCF;
volatile u8 T1CON @ 0xFCD;
static u16 base, t;
void __delay(u32 n);
void __delay3(u16 n);

/* 16-bit reads and writes through the timer's buffer (RD16). */
#define WINDOW(code)                                                                                   \
  (T1CON = 0x80, TMR1H = 0, TMR1L = 0, T1CON = 0x81, code, T1CON = 0x80, lo = TMR1L, hi = TMR1H)
/* One simple step a statement: t = hi * 256 + lo - base. */
#define ELAPSED() (t = hi, t = t << 8, t = t + lo, t = t - base)
#define MEASURE(code) (WINDOW(code), ELAPSED(), CHECK16(t))
#define DELAY(n) MEASURE(__delay(n))
#define DELAY3(n) MEASURE(__delay3(n))
#else
#define DELAY(n) CHECK16(n)
#define DELAY3(n) CHECK16(3UL * (n))
#endif

void main(void) {
#ifdef E2E_TARGET
  u8 lo, hi;
  base = 0;
  WINDOW(0);
  ELAPSED();
  base = t;
#endif
  DELAY(1); DELAY(2); DELAY(3); DELAY(4); DELAY(5); DELAY(6); DELAY(7); DELAY(8);
  DELAY(9); DELAY(10); DELAY(11); DELAY(12); DELAY(13); DELAY(17); DELAY(50); DELAY(100);
  DELAY(255); DELAY(256); DELAY(767); DELAY(768); DELAY(769); DELAY(770); DELAY(771); DELAY(772);
  DELAY(773); DELAY(777); DELAY(778); DELAY(779); DELAY(1000); DELAY(1542); DELAY(5000); DELAY(65000);
  DELAY3(1); DELAY3(2); DELAY3(100); DELAY3(255); DELAY3(256); DELAY3(1000); DELAY3(65792);
  /* Beyond 16 bits the timer wraps: the window still gives n modulo 65536. */
  DELAY(197376UL); DELAY(100000UL);
  done();
}
