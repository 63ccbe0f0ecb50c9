/* Initialised near variables beside initialised tables larger than access
 * RAM: the whole block was kept to access RAM for the near ones, and the
 * program stopped with 1249. The near objects now lead the block in access
 * RAM and the tables follow across banks. Read by name, through 1-byte
 * pointers given near objects only (one kept in a variable) and through
 * pointers given the tables. */
#include "e2e.h"

#ifdef E2E_TARGET
#define NEAR near
/* A near object lies in the access bank's RAM, below its split at 80h. */
#define IN_ACCESS(p) ((u16)(p) < 0x80)
#else
#define NEAR
#define IN_ACCESS(p) 1
#endif

u8 big[200] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
NEAR u8 near_a = 0x35;
u16 words[60] = {0x1111, 0x2222, 0x3333, 0x5959};
NEAR u8 near_b[3] = {0x11, 0x22, 0x33};
NEAR u16 near_w = 0xBEEF;
u8 zeros[100];

static u8 *held;
static volatile u8 pick = 1;
static u8 rdn(u8 *p) { return *p; }
static void bumpn(u8 *p, u8 k) { *p += k; }
static u8 rd(u8 *p) { return *p; }
static u16 rdw(u16 *p) { return *p; }

int main(void) {
  u8 i;
  u16 s = 0;
  CHECK8(IN_ACCESS(&near_a));
  CHECK8(IN_ACCESS(&near_b[2]));
  CHECK8(IN_ACCESS(&near_w));
  CHECK8(near_a);
  CHECK8(rdn(&near_a));
  CHECK8(rdn(&near_b[2]));
  bumpn(&near_b[0], 3);
  bumpn(&near_a, 1);
  CHECK8(near_b[0]);
  held = pick ? &near_b[1] : &near_a;
  CHECK8(*held);
  *held = 0x77;
  CHECK8(near_b[1]);
  CHECK16(near_w);
  CHECK16(rdw(&near_w));
  for (i = 0; i < 200; i++) s += big[i] * (u16)(i + 1);
  CHECK16(s);
  CHECK8(rd(&big[199]));
  for (i = 0; i < 60; i++) { s ^= words[i]; words[i] += i; }
  CHECK16(s);
  CHECK16(rdw(&words[59]));
  zeros[99] = big[2];
  CHECK8(zeros[99]);
  done();
  return 0;
}
