/* Stage F: interrupts of both priorities while the main line works. Timer 0
   overflows interrupt at the high priority, timer 1 at the low one; both
   handlers count and call a routine the main line also calls. The main
   line's results, the shared routine's results and whether each handler
   ran often enough must equal the host's (which has no interrupts and
   records the counts as reached). */
#include "e2e.h"

#ifdef E2E_TARGET
volatile u8 INTCON @ 0xFF2;
volatile u8 INTCON2 @ 0xFF1;
volatile u8 RCON @ 0xFD0;
volatile u8 T0CON @ 0xFD5;
volatile u8 T1CON @ 0xFCD;
volatile u8 PIE1 @ 0xF9D;
volatile u8 PIR1 @ 0xF9E;
volatile u8 IPR1 @ 0xF9F;
#endif

static volatile u16 high_ticks;
static volatile u16 low_ticks;
static volatile u8 high_bad, low_bad;

/* Called from main, the high and the low level: each level has its own copy. */
static u8 mix(u8 x, u8 y) {
  u8 t = U8(x * 3);
  t = t ^ y;
  return U8(t + 0x11);
}

/* A dense switch, written as a jump table, that main and the high level
   both run: the level saves pclath, which the table jump loads. */
static u8 table_step(u8 v) {
  switch (v) {
    case 0: return 3; case 1: return 7; case 2: return 1; case 3: return 9;
    case 4: return 4; case 5: return 2; case 6: return 8; case 7: return 6;
    case 8: return 5; case 9: return 0; case 10: return 11; case 11: return 13;
    case 12: return 12; case 13: return 10; case 14: return 15; case 15: return 14;
    case 16: return 17; case 17: return 16;
    default: return 99;
  }
}

#ifdef E2E_TARGET
static void interrupt high_isr(void) {
  if (INTCON & 0x04) {
    INTCON = INTCON & 0xFB;
    high_ticks++;
    if (mix(U8(high_ticks), 0x5A) != U8(U8(U8(U8(high_ticks) * 3) ^ 0x5A) + 0x11)) high_bad++;
    if (table_step(U8(high_ticks & 15)) == 99) high_bad++;
  }
}

static void interrupt low_priority low_isr(void) {
  if (PIR1 & 0x01) {
    PIR1 = PIR1 & 0xFE;
    low_ticks++;
    if (mix(0x21, U8(low_ticks)) != U8((0x63 ^ U8(low_ticks)) + 0x11)) low_bad++;
  }
}
#endif

void main(void) {
  u16 sum = 0;
  u8 x = 1, k = 0, bad = 0, t = 0;
  u16 i;
#ifdef E2E_TARGET
  RCON = RCON | 0x80;     /* priorities on */
  INTCON2 = INTCON2 | 0x04; /* timer 0: high */
  IPR1 = IPR1 & 0xFE;     /* timer 1: low */
  T0CON = 0xC8;           /* 8 bits, no prescaler: an interrupt every 256 cycles */
  T1CON = 0x01;           /* 16 bits: every 65536 cycles */
  PIE1 = PIE1 | 0x01;
  INTCON = 0xE0;          /* GIEH, GIEL, TMR0IE */
#endif
  for (i = 0; i < 2000; i++) {
    x = mix(x, U8(i));
    sum = U16(sum + x);
    k = U8(k + (x & 7));
    if (mix(5, 6) != 0x20) bad++;
    t = table_step(U8(t + (i & 1)));
  }
#ifdef E2E_TARGET
  while (low_ticks < 3) continue;
  INTCON = 0;
  CHECK8(high_ticks > 300);
  CHECK8(low_ticks >= 3);
#else
  CHECK8(1);
  CHECK8(1);
#endif
  CHECK16(sum);
  CHECK8(k);
  CHECK8(x);
  CHECK8(bad);
  CHECK8(t);
  CHECK8(high_bad);
  CHECK8(low_bad);
  done();
}
