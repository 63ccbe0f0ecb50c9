/* Calls under a const whose address the program takes after the const was
 * read: `k || f()`, `!k && f()`, `k ? v : f()` with k a const global or a
 * const auto, its address taken later in the same function or in a function
 * written after the reader. The call graph is made from the first lowering
 * of every function and the code from the second; the first took k's known
 * value while no address of it had been seen yet and dropped the calls, the
 * second kept them, so the callees' code was never written and the link
 * stopped with 500 (csmith seeds 7469 and 7943). Each callee is reached only
 * through such a call. */
#include "e2e.h"

static const u8 k_one = 1;
static const i16 k_zero = 0;
static volatile u8 vin = 0x21;
static const u8 *seen_u8;
static const i16 *seen_i16;
static u8 calls;

static u8 add8(u8 a, u8 b) { calls++; return (u8)(a + b); }
static u16 sub16(u16 a, u16 b) { calls++; return (u16)(a - b); }
static i8 neg8(i8 a) { calls++; return (i8)-a; }
static u32 mul32(u32 a, u32 b) { calls++; return a * b; }

/* Reads the consts before any function takes their addresses. */
static void readers(void) {
  u8 v = vin;
  CHECK8(k_one || add8(v, 1));
  CHECK8(!k_one && sub16(v, 3));
  CHECK16(k_zero ? sub16(v, 5) : (u16)(v + 7));
  CHECK8(k_zero && neg8((i8)v));
  CHECK32(k_one ? (u32)v : mul32(v, 9));
  CHECK8((k_one, k_zero) || vin);
}

/* A const auto read first, its address stored afterwards. */
static void auto_const(void) {
  const i16 l_15 = 1;
  u8 v = vin;
  CHECK8(l_15 || add8(v, 2));
  CHECK16(l_15 ? (u16)v : sub16(v, 1));
  seen_i16 = &l_15;
  CHECK16(*seen_i16);
}

/* Written after the readers: takes the addresses. */
static void takers(void) {
  seen_u8 = &k_one;
  seen_i16 = &k_zero;
  CHECK8(*seen_u8);
  CHECK16(*seen_i16);
}

void main(void) {
  readers();
  auto_const();
  takers();
  CHECK8(calls);
  done();
}
