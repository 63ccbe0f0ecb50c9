/* Stage F: calls through function pointers from interrupt functions of both
   priorities to targets the main line also calls (directly, through the
   same table, through a shared global pointer and through a routine every
   level calls), and to targets only the interrupt levels call (with a
   routine both levels call directly). Each level runs its own copies of the
   targets, with their own frames: the main line's results stay intact while
   timer 0 (high priority) and timer 1 (low priority) interrupt it, and the
   interrupt functions' own results are right. */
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

typedef u8 (*op_fn)(u8 x, u8 y);

static volatile u16 high_ticks;
static volatile u16 low_ticks;
static volatile u8 high_bad, low_bad;

static u8 mix(u8 x, u8 y) {
  u8 t = U8(x * 3);
  t = t ^ y;
  return U8(t + 0x11);
}

static u8 other(u8 x, u8 y) {
  u8 d = U8(x - y);
  return U8(d ^ 0x5C);
}

op_fn handlers[2] = {mix, other};

/* Called through a table from both interrupt levels, never from the main line. */
static u8 only_add(u8 x, u8 y) { return U8(x + y); }
static u8 only_xor(u8 x, u8 y) { return U8(x ^ y); }
op_fn isr_only[2] = {only_add, only_xor};

/* Called directly from both interrupt levels, never from the main line. */
static u8 levels_only(u8 x) { return U8(U8(x * 5) + 1); }
op_fn shared = mix;
volatile u8 sel;

/* Called from every level, calling through the pointer it is given. */
static u8 apply(op_fn f, u8 a, u8 b) {
  u8 r = f(a, b);
  return U8(r + 1);
}

#ifdef E2E_TARGET
static void interrupt high_isr(void) {
  if (INTCON & 0x04) {
    op_fn f;
    u8 v;
    INTCON = INTCON & 0xFB;
    high_ticks++;
    v = U8(high_ticks);
    f = handlers[sel & 1];
    if (f(v, 0x5A) != U8(U8(U8(v * 3) ^ 0x5A) + 0x11)) high_bad++;
    if (shared(0x21, v) != U8((0x63 ^ v) + 0x11)) high_bad++;
    if (apply(handlers[1], v, 3) != U8(U8(U8(v - 3) ^ 0x5C) + 1)) high_bad++;
    if (isr_only[v & 1](v, 3) != ((v & 1) ? U8(v ^ 3) : U8(v + 3))) high_bad++;
    if (levels_only(v) != U8(U8(v * 5) + 1)) high_bad++;
  }
}

static void interrupt low_priority low_isr(void) {
  if (PIR1 & 0x01) {
    u8 v;
    PIR1 = PIR1 & 0xFE;
    low_ticks++;
    v = U8(low_ticks);
    if (handlers[0](v, 7) != U8(U8(U8(v * 3) ^ 7) + 0x11)) low_bad++;
    if (apply(shared, 4, v) != U8(U8((12 ^ v) + 0x11) + 1)) low_bad++;
    if (isr_only[v & 1](v, 5) != ((v & 1) ? U8(v ^ 5) : U8(v + 5))) low_bad++;
    if (levels_only(U8(v + 1)) != U8(U8(U8(v + 1) * 5) + 1)) low_bad++;
  }
}
#endif

void main(void) {
  u16 sum = 0, i;
  u8 x = 1, y = 2, z = 3, bad = 0;
#ifdef E2E_TARGET
  RCON = RCON | 0x80;       /* priorities on */
  INTCON2 = INTCON2 | 0x04; /* timer 0: high */
  IPR1 = IPR1 & 0xFE;       /* timer 1: low */
  T0CON = 0xC1;             /* 8 bits, prescaler 1:4: an interrupt every 1024 cycles */
  T1CON = 0x01;             /* 16 bits: every 65536 cycles */
  PIE1 = PIE1 | 0x01;
  INTCON = 0xE0;            /* GIEH, GIEL, TMR0IE */
#endif
  for (i = 0; i < 1500; i++) {
    x = mix(x, U8(i));
    y = handlers[1](y, U8(i));
    z = shared(z, U8(i >> 3));
    sum = U16(sum + apply(handlers[i & 1], x, z));
    if (other(9, 4) != (5 ^ 0x5C)) bad++;
  }
#ifdef E2E_TARGET
  while (low_ticks < 3) continue;
  INTCON = 0;
  CHECK8(high_ticks > 100);
  CHECK8(low_ticks >= 3);
#else
  CHECK8(1);
  CHECK8(1);
#endif
  CHECK16(sum);
  CHECK8(x);
  CHECK8(y);
  CHECK8(z);
  CHECK8(bad);
  CHECK8(high_bad);
  CHECK8(low_bad);
  done();
}
