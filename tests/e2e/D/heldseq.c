/* A store through a pointer set just before, inside a comparison that a
 * known local decides: `x = (f(*p = 7) < l)` with l a constant local is
 * `f(*p = 7) ; x = 1` to the code generator, one statement whose first part
 * keeps the effect. The pointer must reach the store (the object changes,
 * nothing else does): bytes, words and longs compared by <, !=, ==, >, with
 * and without a call, the pointer set to globals, an array element, a
 * member and a local array, the result stored into a global and into an
 * auto read afterwards, and a read through the pointer after the store.
 * csmith seed 6279. */
#include "e2e.h"

u8 g = 0, h = 0;
u16 gw = 0;
u32 gl = 0;
u8 arr[4] = { 1, 2, 3, 4 };
struct rec { u8 a; u16 b; } rc = { 5, 6 };
i32 x = 5;
u8 y = 9;
i16 z = 3;

static u8 id8(u8 a) { return a; }
static u16 id16(u16 a) { return a; }

static void lt_call(void) {
  u32 l = 0xB5934215ul;
  u8 *p = &g;
  x = (id8(*p = 7) < l);
}

static void ne_call(void) {
  u32 l = 0xB5934215ul;
  u8 *p = &h;
  x = (id8(*p = 11) != l);
}

static void eq_call(void) {
  u16 l = 300;
  u8 *p = &arr[2];
  y = (u8)(id8(*p = 33) == l);
}

static void gt_word(void) {
  i32 l = -1;
  u16 *p = &gw;
  z = (i16)(id16(*p = 0x1234) > l);
}

static void no_call(void) {
  u32 l = 0x10000ul;
  u16 *p = &rc.b;
  x = ((*p = 0xBEEF) < l);
}

static void long_target(void) {
  u16 l = 5;
  u32 *p = &gl;
  y = (u8)((u8)(*p = 0x12345678ul) != 0x1234 + l);
}

static u8 auto_result(void) {
  u32 l = 0x80000000ul;
  u8 *p = &arr[0];
  u8 r;
  r = (u8)(id8(*p = 44) < l);
  return (u8)(r + *p);
}

static u8 local_array(void) {
  u8 buf[3];
  u32 l = 0xFFFFul;
  u8 *p = &buf[1];
  buf[0] = 1; buf[1] = 2; buf[2] = 3;
  x = (id8(*p = 55) < l);
  return (u8)(buf[0] + buf[1] + buf[2]);
}

static u8 read_after(void) {
  u32 l = 0x1000000ul;
  u8 *p = &rc.a;
  x = (id8(*p = 66) != l);
  return *p;
}

void main(void)
{
  volatile i32 r;
  lt_call();      r = x; CHECK32(r); CHECK8(g);
  ne_call();      CHECK32(x); CHECK8(h);
  eq_call();      CHECK8(y); CHECK8(arr[2]);
  gt_word();      CHECK16(z); CHECK16(gw);
  no_call();      CHECK32(x); CHECK16(rc.b);
  long_target();  CHECK8(y); CHECK32(gl);
  CHECK8(auto_result()); CHECK8(arr[0]);
  CHECK8(local_array()); CHECK32(x);
  CHECK8(read_after()); CHECK8(rc.a); CHECK32(x);
  CHECK8(arr[1]); CHECK8(arr[3]);
  done();
}
