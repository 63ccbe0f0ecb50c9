/* Pointer objects whose bytes are reached through a cast of their address
 * have the size sizeof gives their declared type, whatever the code
 * generator would give them for what they point to (here autos of a small
 * frame, which a 1-byte pointer reaches): a byte copy of sizeof(int *)
 * bytes from one pointer into another, bytes read and written through a
 * character pointer, a record holding a pointer copied by its sizeof, a
 * pointer cleared through a void *. The guards beside them must stay. */
#include "e2e.h"

struct rec { u8 tag; int *p; };

void cp(u8 *d, const u8 *s, u8 n) { while (n--) *d++ = *s++; }
void clr(void *d, u8 n) { u8 *b = d; while (n--) *b++ = 0; }

void main(void) {
  int x = 5, y = 9;
  int *p = &x, *q = &y;
  u8 guard = 0x5A;
  u8 *b, i;
  struct rec r1, r2;
  u8 g2 = 0xA5;
  r1.tag = 3; r1.p = &y;
  r2.tag = 4; r2.p = &x;
  cp((u8 *)&q, (u8 *)&p, sizeof(int *));
  CHECK8(*q); CHECK8(guard); CHECK8(p == q); CHECK8(x); CHECK8(y);
  CHECK8(r1.tag); CHECK8(*r1.p); CHECK8(r2.tag); CHECK8(*r2.p); CHECK8(g2);
  q = &y;
  b = (u8 *)&q;
  for (i = 0; i < sizeof(int *); i++) b[i] = ((u8 *)&p)[i];
  CHECK8(*q); CHECK8(p == q);
  cp((u8 *)&r2, (u8 *)&r1, sizeof(struct rec));
  CHECK8(r2.tag); CHECK8(*r2.p); CHECK8(g2);
  clr(&q, sizeof(int *));
  CHECK8(q == 0); CHECK8(guard); CHECK8(x); CHECK8(y);
  done();
}
