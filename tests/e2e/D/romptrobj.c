/* Const pointer objects (which lie in program memory) read by name and
 * stored through pointers to pointers, as csmith writes them:
 * `*g_157 = g_152` with g_152 a `volatile u16 *const *const`. The byte read
 * from program memory goes to a temporary and is widened to a 2-byte
 * pointer there; the bank select before the temporary's read named the
 * program-memory object (`movlb _g_152>>8`), which the linker refused
 * (fixup overflow) or, for an object low in program memory, took as a bank
 * and read a byte of RAM somewhere else. Null and non-null values, 1- and
 * 2-byte pointers in program memory, stored into RAM and RAM/ROM pointers,
 * compared and read through; the address of such an object compared, first,
 * with a RAM and a RAM/ROM pointer inside a call's argument (no pattern took
 * the address on the left: 1137). */
#include "e2e.h"

u16 x = 0x1234, y = 0x5678;
volatile u16 *g_155;
volatile u16 *const g_a = &x;
volatile u16 *const g_b = &y;
volatile u16 *const *const g_152 = 0;
volatile u16 *const *const g_153 = &g_a;
volatile u16 *const *g_154 = &g_155;
volatile u16 *const **g_157 = &g_154;
volatile u16 *const *const tab[3] = { &g_a, 0, &g_b };
const u8 bytes[4] = { 7, 8, 9, 10 };
const u8 *const c1 = &bytes[2];
const u8 *rp;
const u8 **rpp = &rp;

volatile u16 **rp2 = &g_155;

static u8 shl(u8 v, u8 s) { return (u8)(v << (s & 3)); }

static void f(void) { *g_157 = g_152; }
static void g(void) { *g_157 = g_153; }
static void h(u8 i) { *g_157 = tab[i]; }

static u8 read_through(void)
{
  if (*g_157 == 0)
    return 0;
  return (u8)**g_154;
}

void main(void)
{
  u8 i;
  g_155 = &y;
  CHECK8(g_154 == &g_155);
  CHECK8(read_through());
  f();
  CHECK8(g_154 == 0);
  CHECK8(read_through());
  g();
  CHECK8(g_154 == &g_a);
  CHECK8(read_through());
  CHECK16(**g_154);
  for (i = 0; i < 3; i++) {
    h(i);
    CHECK8(g_154 == 0);
    CHECK8(read_through());
  }
  *rpp = c1;
  CHECK8(*rp);
  CHECK8(rp == &bytes[2]);
  *rpp = c1 + 1;
  CHECK8(*rp);
  /* The address of an object in program memory first, compared inside a call's argument. */
  CHECK8(shl(&g_a == rp2, 1));
  CHECK8(shl(&g_b != rp2, 2));
  g_154 = &g_b;
  CHECK8(shl(&g_b == g_154, 1));
  CHECK8(shl(&g_a == g_154, 1));
  done();
}
