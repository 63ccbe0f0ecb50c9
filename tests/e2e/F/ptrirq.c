/* Stage F: pointer walks on the main line while a timer interrupt walks
   pointers of its own. The main line's pointers live in file-select pairs
   over its loops; the handler reads and writes through pointers (a global
   one and its own autos), so the pairs it uses must come back as they were.
   A routine walking a pointer is called from both levels (each level has
   its copy, which keeps its pointers in memory). */
#include "e2e.h"

#ifdef E2E_TARGET
volatile u8 INTCON @ 0xFF2;
volatile u8 T0CON @ 0xFD5;
#endif

u8 ring[16];
u8 table[32];
u8 out[32];
static u8 *head = ring;
static volatile u16 ticks;
static volatile u8 isr_bad;

/* Sums n bytes from p: main and the handler both call it. */
static u8 sum_bytes(const u8 *p, u8 n) {
  u8 s = 0;
  while (n--) s = U8(s + *p++);
  return s;
}

#ifdef E2E_TARGET
static void interrupt isr(void) {
  if (INTCON & 0x04) {
    const u8 *q = table;
    u8 i, s = 0;
    INTCON = INTCON & 0xFB;
    ticks++;
    *head = U8(ticks);            /* through a global pointer */
    head = head + 1;
    if (head == ring + 16) head = ring;
    for (i = 0; i < 8; i++) s = U8(s + *q++);   /* walks its own pointer */
    if (s != U8(3 * 28)) isr_bad++;
    if (sum_bytes(table, 4) != U8(0 + 3 + 6 + 9)) isr_bad++;
  }
}
#endif

/* Copies with a transform; three pointers walk while interrupts land. */
static void mix_copy(u8 *d, const u8 *a, const u8 *b, u8 n) {
  while (n--) *d++ = U8(*a++ ^ (*b++ + 1));
}

static u16 checksum(const u8 *p, u8 n) {
  u16 s = 0;
  while (n--) {
    s = U16((s << 1) + *p);
    p++;
  }
  return s;
}

void main(void) {
  u16 i;
  u16 total = 0;
  u8 k;
  u8 *w;
  for (k = 0; k < 32; k++) table[k] = U8(k * 3);
#ifdef E2E_TARGET
  T0CON = 0xC8;   /* 8 bits, no prescaler: an interrupt every 256 cycles */
  INTCON = 0xA0;  /* GIE, TMR0IE */
#endif
  for (i = 0; i < 150; i++) {
    mix_copy(out, table, table + 16, 16);
    total = U16(total + checksum(out, 16) + sum_bytes(out + 16, 16));
    w = out + 16;
    for (k = 0; k < 16; k++) *w++ = U8(k + i);
  }
#ifdef E2E_TARGET
  while (ticks < 100) continue;
  INTCON = 0;
  CHECK8(ticks >= 100);
#else
  CHECK8(1);
#endif
  CHECK16(total);
  CHECK8(sum_bytes(table, 32));
  CHECK8(isr_bad);
  for (k = 0; k < 32; k++) CHECK8(out[k]);
  done();
}
