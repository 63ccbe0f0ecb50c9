/* Initialised near variables beside uninitialised objects that fill access RAM:
 * the near ones must lie in access RAM with the rest of the initialised
 * data, since pointers to them are 1-byte access pointers. They were laid
 * out anywhere with the data block, and a read through such a pointer read
 * a special-function register or another object. Read by name and through
 * pointers of a function given both near and ordinary objects, changed
 * through the pointers and read back. */
#include "e2e.h"

#ifdef E2E_TARGET
#define NEAR near
/* A near object lies in the access bank's RAM, below its split at 80h. */
#define IN_ACCESS(p) ((u16)(p) < 0x80)
#else
#define NEAR
#define IN_ACCESS(p) 1
#endif

NEAR u8 near_a = 0x35;
u8 big[20] = {1, 2, 3};
NEAR u8 near_b[3] = {0x11, 0x22, 0x33};
u16 word = 0x1234;
NEAR u16 near_w = 0xBEEF;
u8 zeros[200];
u8 more[100];

static u8 rd(u8 *p) { return p ? *p : 0xEE; }
/* Given near objects only: a 1-byte access pointer, kept in a byte. */
static u8 *held;
static volatile u8 pick = 1;
static u8 rdn(u8 *p) { return p ? *p : 0xEE; }
static void bumpn(u8 *p, u8 k) { *p += k; }
static void bump(u8 *p, u8 k) { *p += k; }
static u16 rdw(u16 *p) { return *p; }

void main(void)
{
  u8 i;
  CHECK8(IN_ACCESS(&near_a));
  CHECK8(IN_ACCESS(&near_b[2]));
  CHECK8(IN_ACCESS(&near_w));
  CHECK8(near_a);
  CHECK8(rd(&near_a));
  CHECK8(rdn(&near_a));
  CHECK8(rdn(&near_b[2]));
  bumpn(&near_b[0], 3);
  bumpn(&near_a, 1);
  CHECK8(near_b[0]);
  held = pick ? &near_b[1] : &near_a;
  CHECK8(*held);
  *held = 0x77;
  CHECK8(near_b[1]);
  for (i = 0; i < 3; i++) CHECK8(rd(&near_b[i]));
  CHECK8(rd(&big[2]));
  CHECK16(rdw(&near_w));
  CHECK16(rdw(&word));
  bump(&near_a, 5);
  bump(&near_b[1], 7);
  bump(&big[0], 9);
  CHECK8(near_a);
  CHECK8(near_b[1]);
  CHECK8(big[0]);
  zeros[199] = rd(&near_b[2]);
  more[3] = rd(&big[1]);
  CHECK8(zeros[199]);
  CHECK8(more[3]);
  done();
}
