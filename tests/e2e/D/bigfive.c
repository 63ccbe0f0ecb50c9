/* Five sibling functions, each with a 300-byte local array: as objects of
 * their own the arrays took 1500 bytes of the 18F452's 1536; called one
 * after another, they share 300 (bigover.sh reads the map's figure). */
#include "e2e.h"

void use(u8 *p, u16 k);
u8 f0(u16 x) { u8 a[300]; u16 i; for (i = 0; i < 300; i++) a[i] = (u8)i; use(a, x); return a[x]; }
u8 f1(u16 x) { u8 a[300]; u16 i; for (i = 0; i < 300; i++) a[i] = (u8)(i + 1); use(a, x); return a[x]; }
u8 f2(u16 x) { u8 a[300]; u16 i; for (i = 0; i < 300; i++) a[i] = (u8)(i + 2); use(a, x); return a[x]; }
u8 f3(u16 x) { u8 a[300]; u16 i; for (i = 0; i < 300; i++) a[i] = (u8)(i * 3); use(a, x); return a[x]; }
u8 f4(u16 x) { u8 a[300]; u16 i; for (i = 0; i < 300; i++) a[i] = (u8)(i ^ 0x55); use(a, x); return a[x]; }
volatile u8 r;
void use(u8 *p, u16 k) { r = p[k]; }

void main(void) {
  CHECK8(f0(0));
  CHECK8(r);
  CHECK8(f1(7));
  CHECK8(f2(14));
  CHECK8(f3(299));
  CHECK8(r);
  CHECK8(f4(28));
  CHECK8(f0(280));
  done();
}
