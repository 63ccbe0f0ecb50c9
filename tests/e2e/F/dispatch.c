/* Stage F: function pointers: a dispatch table in RAM, a pointer passed as
   an argument and one held in a variable; the targets take a byte in wreg
   and a second argument in the parameter block and return a byte. */
#include "e2e.h"

typedef u8 (*op_fn)(u8 a, u8 b);

static u8 op_add(u8 a, u8 b) { return U8(a + b); }
static u8 op_sub(u8 a, u8 b) { return U8(a - b); }
static u8 op_and(u8 a, u8 b) { return a & b; }
static u8 op_xor(u8 a, u8 b) { return a ^ b; }

static op_fn table[4] = {op_add, op_sub, op_and, op_xor};

static u8 apply(op_fn f, u8 a, u8 b) { return f(a, b); }

void main(void) {
  u8 i;
  op_fn f;
  for (i = 0; i < 4; i++) {
    f = table[i];
    CHECK8(f(0xC5, 0x3A));
    CHECK8(apply(table[i], 17, 200));
  }
  f = op_sub;
  CHECK8(f(3, 5));
  done();
}
