/* Functions whose only calls lie on paths no run takes: a branch folded to
 * one side by a comma whose last operand is a constant (in both lowerings
 * of the whole-program analysis), and by a global the program never
 * assigns (known only with every function's uses, so only the second
 * lowering folds it). The dead side holds loops, whose back edges kept
 * their blocks alive and their code written, and calls that kept their
 * callees in the call graph: the callees' code was written though nothing
 * called it. deadcalls.sh checks that no dead_* function is linked while
 * every live_* one is, and the results against the host build. */
#include "e2e.h"

static volatile u8 vin = 0x21;
static u8 never_set;          /* read, never assigned: always 0 */
static u8 arr[5];
static u8 calls;

static u8 live_inc(u8 a) { calls++; return (u8)(a + 1); }
static u16 live_mix(u16 a, u8 b) { calls++; return (u16)(a * 3u + b); }

static u8 dead_add(u8 a, u8 b) { calls += 10; return (u8)(a + b); }
static u16 dead_loop(u16 a) {
  u8 i;
  for (i = 0; i < 4; i++) a = (u16)(a * 5u + live_inc((u8)i));
  return a;
}
static u8 dead_else(u8 a) { calls += 20; return (u8)(a ^ 0x5A); }
static u8 dead_never(u8 a) { calls += 30; return (u8)(a - 3); }
static u32 dead_wide(u32 a) { calls += 40; return a * 7u; }
static u8 dead_inner(u8 a) { calls += 50; return (u8)(a << 1); }
static u8 dead_outer(u8 a) { return (u8)(dead_inner(a) + 1); }

/* (effect, constant): the else side goes, with its loops and calls. */
static u16 comma_const(u8 v) {
  u16 r = 0;
  u8 i, j;
  if ((arr[0] = v, 3)) {
    r = live_mix(v, arr[0]);
  } else {
    for (i = 0; i < 5; i++) {
      for (j = 0; j < 5; j++) r = (u16)(r + dead_add(i, j));
      arr[i] = dead_else((u8)r);
    }
    while (r < 1000) r = dead_loop(r);
  }
  if (!(v++, 0)) r = (u16)(r + live_inc(v));
  else
    do r = (u16)(r + dead_outer(v)); while (r & 1);
  return r;
}

/* A global never assigned: 0 to the whole program, not to one function. */
static u16 never_assigned(u8 v) {
  u16 r = v;
  if (never_set || live_inc(v) > 3) r++;
  if (never_set) r = (u16)(r + dead_never(v));
  while (never_set) {
    r = (u16)(r + (u16)dead_wide(r));
    if (r > 40) break;
  }
  r = (u16)(r + (never_set ? dead_outer(v) : live_inc(v)));
  return r;
}

void main(void) {
  u8 v = vin;
  CHECK16(comma_const(v));
  CHECK8(arr[0]);
  CHECK16(never_assigned(v));
  CHECK8(calls);
  done();
}
