/* A function reached from the main line and from the high-priority
   interrupt is written twice, the copy for level 1 named with "i1"; a
   low-priority interrupt saves status, wreg and bsr. */
volatile unsigned char hits;
static void bump(unsigned char k, unsigned char j) { unsigned char t = k + j; hits += t; hits ^= k; }
void interrupt isr(void) { bump(1, 2); }
void interrupt low_priority slow(void) { }
void main(void) { bump(2, 3); }
