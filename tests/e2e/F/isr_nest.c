/* Stage F: a routine's result passed straight into another routine's
   parameters on every level. The main line, the high-priority handler
   (timer 0) and the low-priority one (timer 1) each compute (a / b) * c,
   ___lmul(___lldiv(a, b), c), whose quotient is copied from ___lldiv's block
   into ___lmul's, and the same with words, shifts and remainders. Each
   level also calls push(), whose frame of NPAD bytes lies under its own
   product, so each level's copy of ___lmul lies NPAD bytes above its copy of
   ___lldiv: for NPAD 1 to 3 the blocks overlap and the copy must run
   downwards (isr_nest.sh builds it for several NPAD and checks the layout).
   The timers interrupt the main line's statements anywhere, so every level's
   data must be its own. */
#include "e2e.h"

#ifndef NPAD
#define NPAD 1
#endif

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
static volatile u32 vq_h, vq_l, vq_m;   /* quotients kept apart, to check the nested forms */
static volatile u16 vw_h, vw_l, vw_m;
u32 la = 700000ul;
u16 wa = 60000u;
static u32 ph = 1, pl = 1, pm = 1;

/* Each level's own: a frame of NPAD bytes under a product. */
static void push_h(void) {
  volatile u8 pad[NPAD];
  pad[NPAD - 1] = 3;
  ph *= 3;
}

static void push_l(void) {
  volatile u8 pad[NPAD];
  pad[NPAD - 1] = 5;
  pl *= 5;
}

static void push_m(void) {
  volatile u8 pad[NPAD];
  pad[NPAD - 1] = 7;
  pm *= 7;
}

#ifdef E2E_TARGET
static void interrupt high_isr(void) {
  if (INTCON & 0x04) {
    u16 t;
    u32 l;
    INTCON = INTCON & 0xFB;
    t = ++high_ticks;
    t = U16((t & 63) + 3);
    push_h();
    l = (la / t) * U32(t + 1);
    vq_h = la / t;
    if (l != vq_h * U32(t + 1)) high_bad++;
    l = (la % t) * U32(la >> (t & 7));
    vq_h = la % t;
    if (l != vq_h * U32(la >> (t & 7))) high_bad++;
    vw_h = wa / t;
    if (U16((wa / t) / U16(t + 2)) != U16(vw_h / U16(t + 2))) high_bad++;
  }
}

static void interrupt low_priority low_isr(void) {
  if (PIR1 & 0x01) {
    u16 t;
    u32 l;
    PIR1 = PIR1 & 0xFE;
    t = ++low_ticks;
    t = U16((t & 31) + 5);
    push_l();
    l = (la / t) * U32(t + 2);
    vq_l = la / t;
    if (l != vq_l * U32(t + 2)) low_bad++;
    l = (la % t) * U32(la >> (t & 7));
    vq_l = la % t;
    if (l != vq_l * U32(la >> (t & 7))) low_bad++;
    vw_l = wa / t;
    if (U16((wa / t) / U16(t + 3)) != U16(vw_l / U16(t + 3))) low_bad++;
  }
}
#endif

void main(void) {
  u16 i, t, bad = 0;
  u32 s = 0, l;
#ifdef E2E_TARGET
  RCON = RCON | 0x80;       /* priorities on */
  INTCON2 = INTCON2 | 0x04; /* timer 0: high */
  IPR1 = IPR1 & 0xFE;       /* timer 1: low */
  T0CON = 0xC4;             /* 8 bits, prescaler 32: an interrupt every 8192 cycles */
  T1CON = 0x01;             /* 16 bits: every 65536 cycles */
  PIE1 = PIE1 | 0x01;
  INTCON = 0xE0;            /* GIEH, GIEL, TMR0IE */
#endif
  for (i = 1; i < 700; i++) {
    t = U16((i & 127) + 1);
    push_m();
    l = (la / t) * U32(i);
    vq_m = la / t;
    if (l != vq_m * U32(i)) bad++;
    s = s + l;
    l = (la % t) * U32(la >> (i & 7));
    vq_m = la % t;
    if (l != vq_m * U32(la >> (i & 7))) bad++;
    s = s ^ l;
    vw_m = wa / t;
    if (U16((wa / t) / U16(i)) != U16(vw_m / U16(i))) bad++;
  }
#ifdef E2E_TARGET
  while (low_ticks < 3) continue;
  INTCON = 0;
  CHECK8(high_ticks > 20);
  CHECK8(low_ticks >= 3);
#else
  CHECK8(1);
  CHECK8(1);
#endif
  CHECK32(s);
  CHECK32(pm);
  CHECK16(bad);
  CHECK8(high_bad);
  CHECK8(low_bad);
  done();
}
