/* A step or an assignment inside the arguments of a call that is itself an
 * operand of "&&", "||" or "?:" in another call's argument: the operand
 * runs (its step included) before the right operand or the chosen branch.
 * `f2(mod32(1, g++) && (g = 1), 0)` left g at 2. Longs, words and bytes,
 * reached by name and through a pointer. */
#include "e2e.h"

static u32 g = 0x8CAE2FE8UL;
static u16 h = 7;
static u8 b = 3;

static u32 mod32(u32 a, u32 d) { return d == 0 ? a : a % d; }
static u8 f2(u8 x, u8 y) { return x + y + 1; }
static u16 idw(u16 w) { return w; }
static u8 id(u8 c) { return c; }

static void longs(void) {
  u32 *p = &g;
  u8 r;
  r = f2(mod32(1, g++) && (g = 1), 0);
  CHECK8(r); CHECK32(g);
  r = f2(mod32(1, (*p)++) && ((*p) = 5), 3);
  CHECK8(r); CHECK32(g);
}

static void words(void) {
  u8 r;
  r = f2((u8)f2(0, h++) && (h = 9), 1);
  CHECK8(r); CHECK16(h);
  r = f2(idw(h--) || (h = 20), 2);
  CHECK8(r); CHECK16(h);
  r = f2(idw(h -= 8) == 0 || (h = 30), 2);
  CHECK8(r); CHECK16(h);
}

static void bytes(void) {
  u8 r;
  r = f2(id(b++) ? id(b) : (b = 50), 6);
  CHECK8(r); CHECK8(b);
  r = f2(id(b--) == 4 ? (b = 60) : id(b++), 4);
  CHECK8(r); CHECK8(b);
  r = f2(id(f2(b++, 0)) && id(f2(b++, 1)) && (b = 70), 5);
  CHECK8(r); CHECK8(b);
}

void main(void) {
  longs();
  words();
  bytes();
  done();
}
