/* A record of 60 bytes returned by value from a function whose autos are
 * few, and a local array reached through a pointer to a pointer, which the
 * analysis gives a 1-byte pointer while the compiled stack may lie in access
 * RAM. The stack needs the record's result area and its temporary (120
 * bytes beyond the autos): it passes access RAM, where the 1-byte pointers
 * kept it, and the program stopped with 1253 though banked RAM was free.
 * The stack goes to banked RAM from the start now, the pointers 2 bytes. */
#include "e2e.h"

struct rec {
  u32 a[12];
  u16 b[5];
  u8 c, d;
};

struct rec g = {{1, 2, 3, 0x12345678, 5}, {7, 8, 9}, 0x41, 0x42};
static volatile u8 pick = 2;

static struct rec make(u8 k) {
  u8 loc[4];
  u8 *lp[2];
  u8 **pp = &lp[0];
  u8 i;
  for (i = 0; i < 4; i++) loc[i] = (u8)(k + i);
  lp[0] = &loc[pick & 3];
  lp[1] = &loc[0];
  **pp += 10;
  g.a[k & 7] += **pp + *lp[1];
  g.c = loc[2];
  return g;
}

int main(void) {
  struct rec r;
  u8 i;
  r = make(3);
  for (i = 0; i < 12; i++) CHECK32(r.a[i]);
  for (i = 0; i < 5; i++) CHECK16(r.b[i]);
  CHECK8(r.c);
  CHECK8(r.d);
  r = make(5);
  CHECK32(r.a[5]);
  CHECK8(r.c);
  CHECK32(make(1).a[1]);
  done();
  return 0;
}
