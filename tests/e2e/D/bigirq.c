/* Autos larger than a bank on three levels: a main-line function with a
 * 300-byte buffer, the high-priority handler with a 280-byte one of its
 * own and the low-priority handler's callee with a 270-byte one. The
 * objects of one level share RAM with each other only, so a handler that
 * comes in while the main line (or the low-priority handler) fills and
 * checks its buffer must leave it whole; each level counts the elements
 * that lost their pattern. The main line's siblings (line_work, line_more)
 * may share. */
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

static u8 line_work(u8 k) {
  u8 m[300];
  u16 i;
  u8 pass, bad = 0;
  for (i = 0; i < 300; i++) m[i] = (u8)(k + i * 7);
  for (pass = 0; pass < 4; pass++)
    for (i = 0; i < 300; i++)
      if (m[i] != (u8)(k + i * 7)) bad++;
  return bad;
}

static u8 line_more(u8 k) {
  u16 w[150];
  u16 i;
  u8 bad = 0;
  for (i = 0; i < 150; i++) w[i] = (u16)(k * 513u + i);
  for (i = 0; i < 150; i++)
    if (w[i] != (u16)(k * 513u + i)) bad++;
  return bad;
}

#ifdef E2E_TARGET
static u8 low_work(u8 k) {
  u8 l[270];
  u16 i;
  u8 bad = 0;
  for (i = 0; i < 270; i++) l[i] = (u8)(k ^ i);
  for (i = 0; i < 270; i++)
    if (l[i] != (u8)(k ^ i)) bad++;
  return bad;
}

static void interrupt high_isr(void) {
  if (INTCON & 0x04) {
    u8 h[280];
    u16 i;
    INTCON = INTCON & 0xFB;
    high_ticks++;
    for (i = 0; i < 280; i++) h[i] = (u8)(0xA5 ^ i ^ high_ticks);
    for (i = 0; i < 280; i++)
      if (h[i] != (u8)(0xA5 ^ i ^ high_ticks)) high_bad++;
  }
}

static void interrupt low_priority low_isr(void) {
  if (PIR1 & 0x01) {
    PIR1 = PIR1 & 0xFE;
    low_ticks++;
    low_bad += low_work((u8)(low_ticks * 3));
  }
}
#endif

void main(void) {
  u8 round, bad = 0, more = 0;
#ifdef E2E_TARGET
  RCON = RCON | 0x80;       /* priorities on */
  INTCON2 = INTCON2 | 0x04; /* timer 0: high */
  IPR1 = IPR1 & 0xFE;       /* timer 1: low */
  T0CON = 0xC5;             /* 8 bits, prescaler 64: every 16384 cycles */
  T1CON = 0x01;             /* 16 bits, prescaler 1: every 65536 cycles */
  PIE1 = PIE1 | 0x01;
  INTCON = 0xE0;            /* GIEH, GIEL, TMR0IE */
#endif
  for (round = 0; round < 12; round++) {
    bad += line_work(round);
    more += line_more(round);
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
  CHECK8(more);
  done();
}
