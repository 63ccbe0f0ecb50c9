/* An auto larger than a bank in a function that the main line and both
 * interrupt levels call: each level runs its own copy of work(), so each
 * needs its own 250-byte array (work()'s block with it passes a bank). The
 * timers interrupt the main line's calls (and the low-priority handler's)
 * in the middle of filling and summing: an array shared between two levels
 * would lose the pattern, which every call checks. */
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

static volatile u16 high_ticks, low_ticks;
static volatile u8 high_bad, low_bad;
static volatile u16 high_sums;   /* differs nearly always: only counted */

/* The count of elements that lost their pattern, and the sum in *s. */
static u8 work(u8 k, u16 *s) {
  u8 big[250];
  u16 i, t = 0;
  u8 bad = 0;
  for (i = 0; i < 250; i++) big[i] = (u8)(k + i * 5);
  for (i = 0; i < 250; i++) {
    if (big[i] != (u8)(k + i * 5)) bad++;
    t += big[i];
  }
  *s = t;
  return bad;
}

static u16 sum_of(u8 k) {
  u16 w[20];
  u16 i, t = 0, s;
  for (i = 0; i < 20; i++) w[i] = (u16)(k * 300u + i);
  if (work((u8)(k + 1), &s)) t += 1000;
  for (i = 0; i < 20; i++) t += w[i] ^ (u16)(k * 300u + i);
  return t + s;
}

#ifdef E2E_TARGET
static void interrupt high_isr(void) {
  if (INTCON & 0x04) {
    u16 s;
    INTCON = INTCON & 0xFB;
    high_ticks++;
    high_bad += work((u8)high_ticks, &s);
    if (s != (u16)(sum_of((u8)(high_ticks + 7)) - 0)) high_sums++;
  }
}

static void interrupt low_priority low_isr(void) {
  if (PIR1 & 0x01) {
    u16 s, t;
    PIR1 = PIR1 & 0xFE;
    low_ticks++;
    low_bad += work((u8)(low_ticks + 3), &s);
    t = sum_of((u8)low_ticks);
    if (t != sum_of((u8)low_ticks)) low_bad++;
  }
}
#endif

void main(void) {
  u8 round, bad = 0;
  u16 s, total = 0;
#ifdef E2E_TARGET
  RCON = RCON | 0x80;       /* priorities on */
  INTCON2 = INTCON2 | 0x04; /* timer 0: high */
  IPR1 = IPR1 & 0xFE;       /* timer 1: low */
  T0CON = 0xC7;             /* 8 bits, prescaler 256: every 65536 cycles */
  T1CON = 0x11;             /* 16 bits, prescaler 2: every 131072 cycles */
  PIE1 = PIE1 | 0x01;
  INTCON = 0xE0;            /* GIEH, GIEL, TMR0IE */
#endif
  for (round = 0; round < 30; round++) {
    bad += work(round, &s);
    total += s;
    total += sum_of(round);
  }
#ifdef E2E_TARGET
  while (low_ticks < 3) continue;
  INTCON = 0;
  CHECK8(high_ticks > 5);
  CHECK8(low_ticks >= 3);
#else
  CHECK8(1);
  CHECK8(1);
#endif
  CHECK8(high_bad);
  CHECK8(low_bad);
  CHECK8(bad);
  CHECK16(total);
  done();
}
