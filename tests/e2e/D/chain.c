/* A compiled stack larger than a bank through a call chain: main and five
 * functions below it each hold an NB-byte local array that stays live
 * across the call to the next one, so the blocks of all six are live
 * together (each fits a bank, the chain does not). Each level fills its
 * array, passes bytes, words and longs down, takes a long back and then
 * checks that nothing below it wrote into its array. The high-priority
 * handler (timer 0) calls irq_work(), whose 300-byte auto is larger than a
 * bank, and its own copies of fill() and check(), laid out above the main
 * line's blocks, while the chain runs. */
#include "e2e.h"

#ifndef NB
#define NB 100
#endif

#ifdef E2E_TARGET
volatile u8 INTCON @ 0xFF2;
volatile u8 INTCON2 @ 0xFF1;
volatile u8 RCON @ 0xFD0;
volatile u8 T0CON @ 0xFD5;
#endif

static volatile u16 ticks;
static volatile u16 irq_sum;
static volatile u8 irq_bad;
static u8 spoiled[6];
static u8 irq_arr[NB];

/* Fills a with a pattern of the level and the seed; returns its sum. */
static u16 fill(u8 *a, u8 level, u8 seed) {
  u16 i, s = 0;
  for (i = 0; i < NB; i++) {
    a[i] = (u8)(seed + level * 37 + i * 3);
    s += a[i];
  }
  return s;
}

/* The count of elements that no longer hold the pattern. */
static u8 check(const u8 *a, u8 level, u8 seed) {
  u16 i;
  u8 bad = 0;
  for (i = 0; i < NB; i++)
    if (a[i] != (u8)(seed + level * 37 + i * 3)) bad++;
  return bad;
}

static u32 f5(u8 seed, u16 w, u32 l) {
  u8 a[NB];
  u16 s = fill(a, 5, seed);
  spoiled[5] = check(a, 5, seed);
  return l + s + w + a[(u8)w % NB];
}

static u32 f4(u8 seed, u16 w, u32 l) {
  u8 a[NB];
  u16 s = fill(a, 4, seed);
  u32 r = f5((u8)(seed + 1), (u16)(w + s), l ^ 0x01010101ul);
  spoiled[4] = check(a, 4, seed);
  return r + s + a[NB / 2];
}

static u32 f3(u8 seed, u16 w, u32 l) {
  u8 a[NB];
  u16 s = fill(a, 3, seed);
  u32 r = f4((u8)(seed + 1), (u16)(w * 3 + s), l + 77777ul);
  spoiled[3] = check(a, 3, seed);
  return r ^ ((u32)s << 8) ^ a[3];
}

static u32 f2(u8 seed, u16 w, u32 l) {
  u8 a[NB];
  u16 s = fill(a, 2, seed);
  u32 r = f3((u8)(seed + 1), (u16)(w ^ s), l - s);
  spoiled[2] = check(a, 2, seed);
  return r + ((u32)a[NB - 2] << 16) + s;
}

static u32 f1(u8 seed, u16 w, u32 l) {
  u8 a[NB];
  u16 s = fill(a, 1, seed);
  u32 r = f2((u8)(seed + 1), (u16)(w + 1000u), l << 1);
  spoiled[1] = check(a, 1, seed);
  return r - s - a[0];
}

#ifdef E2E_TARGET
/* Reached from the interrupt alone: an auto larger than a bank. */
static u16 irq_work(u8 k) {
  u8 big[300];
  u16 i, s = 0;
  for (i = 0; i < 300; i++) big[i] = (u8)(k + i);
  for (i = 0; i < 300; i += 7) s += big[i];
  if (big[299] != (u8)(k + 299) || big[0] != k) irq_bad++;
  return s;
}

static void interrupt high_isr(void) {
  if (INTCON & 0x04) {
    INTCON = INTCON & 0xFB;
    ticks++;
    irq_sum = irq_work((u8)ticks);
    /* the handler's own copies of fill() and check() */
    irq_sum += fill(irq_arr, 6, (u8)ticks);
    irq_bad += check(irq_arr, 6, (u8)ticks);
  }
}
#endif

void main(void) {
  u8 a[NB];
  u8 round, bad = 0;
  u32 total = 0;
  u16 s;
#ifdef E2E_TARGET
  RCON = RCON | 0x80;       /* priorities on */
  INTCON2 = INTCON2 | 0x04; /* timer 0: high */
  T0CON = 0xC6;             /* 8 bits, prescaler 128: an interrupt every 32768 cycles */
  INTCON = 0xE0;            /* GIEH, GIEL, TMR0IE */
#endif
  for (round = 0; round < 4; round++) {
    u8 k;
    s = fill(a, 0, round);
    total += f1(round, (u16)(round * 1234u), 0x12345678ul + round);
    bad += check(a, 0, round);
    for (k = 1; k < 6; k++) bad += spoiled[k];
  }
#ifdef E2E_TARGET
  while (ticks < 3) continue;
  INTCON = 0;
  CHECK8(ticks >= 3);
  CHECK8(irq_bad);
  CHECK8(irq_sum != 0);
#else
  CHECK8(1);
  CHECK8(0);
  CHECK8(1);
#endif
  CHECK32(total);
  CHECK16(s);
  CHECK8(bad);
  done();
}
