/* A 1-byte access pointer compared with constant addresses: objects that
 * share its low byte but lie where no such pointer reaches (bank 1, and bank
 * 0 above the access split, where the pointer's value stands for a
 * special-function register) never equal it, in either order; the near
 * variable and the register it does reach do. The same with objects the
 * linker places (a near one the pointer reaches, a banked array it does not),
 * whose answer the linker works out. */
#include "e2e.h"

#ifdef E2E_TARGET
near u8 n1 @ 0x20;
u8 y1 @ 0x120;
u8 y2 @ 0x8A;
volatile u8 LATB @ 0xF8A;
near u8 n2;
#else
u8 n1, y1, y2, LATB, n2;
#endif
u8 big[130];

u8 *sel(u8 k)
{
  if (k == 0)
    return &n1;
  if (k == 2)
    return &n2;
  return (u8 *)&LATB;
}

void main(void)
{
  u8 *p;
  u8 k;
  for (k = 0; k < 3; k++) {
    p = sel(k);
    CHECK8(p == &y1);
    CHECK8(p != &y1);
    CHECK8(p == &y2);
    CHECK8(&y2 == p);
    CHECK8(&y1 != p);
    CHECK8(p == &n1);
    CHECK8(p == (u8 *)&LATB);
    CHECK8(p == &n2);
    CHECK8(&n2 != p);
    CHECK8(p == &big[0]);
    CHECK8(&big[129] == p);
  }
  done();
}
