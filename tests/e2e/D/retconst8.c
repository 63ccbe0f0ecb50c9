/* A call's result that is a 1-byte pointer to the small constants (the
 * address of a const pointer object) widened to a 2-byte pointer that may
 * also reach RAM: passed to such a parameter, stored into such a variable
 * and compared, from callers whose temporaries lie in the access bank and
 * from one whose large frame puts them in a bank of their own. The widening
 * selected the bank of the called function's address for the temporary
 * that held the result ("movlb _f>>8"): a link stopped with a fixup
 * overflow, and where the function lay low enough the byte was read from
 * the wrong bank (csmith seed 7882). */
#include "e2e.h"

static i32 g_a = 0x11223344;
static i32 g_b = -5;
static i32 *const k_a = &g_a;       /* const pointer objects: in program memory */
static i32 *const k_b = &g_b;
static i32 *r_c = &g_b;             /* a pointer object in RAM */
static volatile u8 pick = 1;

/* The address of a const pointer object: one byte, an offset into the small constants. */
static i32 *const *pick_const(u32 sel, i16 salt) { return (sel + (u32)salt) & 1 ? &k_a : &k_b; }

/* Given both program-memory and RAM pointer objects: a 2-byte pointer that reaches either. */
static i32 read_through(i32 *own, i32 *const *pp) { return **pp + *own; }
static u8 same(i32 *const *a, i32 *const *b) { return (u8)(a == b); }

static void small_frame(void) {
  i32 own = 7;
  CHECK32(read_through(&own, pick_const(pick, 0)));
  CHECK32(read_through(&own, pick_const(pick, 1)));
  CHECK32(read_through(&own, &r_c));
  CHECK8(same(pick_const(pick, 0), &k_a));
  CHECK8(same(pick_const(pick, 0), &r_c));
}

static void large_frame(void) {
  volatile u8 pad[180];   /* pushes this frame's temporaries out of the access bank */
  i32 own = 0x100;
  i32 *const *keep;
  u8 i;
  for (i = 0; i < sizeof pad; i++) pad[i] = i;
  CHECK32(read_through(&own, pick_const((u32)pad[3], 0)));
  CHECK32(read_through(&own, pick_const((u32)pad[4], 0)));
  keep = pick_const(pick, 1);
  CHECK32(**keep);
  keep = pick ? &r_c : pick_const(pick, 0);
  CHECK32(**keep);
  CHECK8(pad[179]);
}

void main(void) {
  small_frame();
  large_frame();
  g_a = 0x0102;
  small_frame();
  done();
}
