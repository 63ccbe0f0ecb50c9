/* A function's address kept in a data pointer: `void *f(void) { return f; }`
 * and `f() != f`, a common extension of C (a function kept in a `void *`
 * and compared or converted back). The pointer takes a function pointer's
 * size, so the address survives the round trip: compared with the function,
 * with other functions, with null, passed, stored and called after the
 * conversion back. It was analysed as a pointer that only ever holds null,
 * one byte wide, and the link stopped with a fixup overflow (1268) on the
 * code address that did not fit it. */
#include "e2e.h"

typedef void (*fn_t)(void);

u8 calls;
void *kept;
void *table[2];

void *f(void) { return f; }
void *g(void) { return (void *)g; }
static void h(void) { calls++; }
static void j(void) { calls += 10; }

static u8 same(void *p, fn_t q) { return p == (void *)q; }
static void *pick(u8 k) { return k ? (void *)h : (void *)j; }

void main(void)
{
  fn_t back;
  void *p = (void *)h;
  CHECK8(f() != f);
  CHECK8(f() == (void *)f);
  CHECK8(g() == (void *)g);
  CHECK8(f() == (void *)g);
  CHECK8(f() != 0);
  CHECK8(p == (void *)h);
  CHECK8(p == (void *)j);
  CHECK8(same(p, h));
  CHECK8(same(p, j));
  CHECK8(same(pick(0), j));
  CHECK8(same(pick(1), j));
  back = (fn_t)p;
  back();
  ((fn_t)pick(0))();
  CHECK8(calls);
  kept = pick(1);
  table[1] = (void *)j;
  table[0] = kept;
  CHECK8(table[0] == (void *)h);
  CHECK8(table[1] != kept);
  ((fn_t)table[1])();
  CHECK8(calls);
  kept = 0;
  CHECK8(kept == 0);
  done();
}
