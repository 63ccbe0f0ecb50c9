/* Stage F: function pointers: dispatch tables in RAM (byte and word results), a pointer passed as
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

/* Word-wide targets: the result comes back in the first target's block. */
typedef u16 (*wop_fn)(u16 a, u16 b);
static u16 w_add(u16 a, u16 b) { return U16(a + b); }
static u16 w_sub(u16 a, u16 b) { return U16(a - b); }
static u16 w_mix(u16 a, u16 b) { return U16((a ^ b) + 0x1234); }
static wop_fn wtable[3] = {w_add, w_sub, w_mix};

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
  for (i = 0; i < 3; i++) {
    wop_fn w = wtable[i];
    CHECK16(w(40000u, 1234));
    CHECK16(w(5, 0xFFFF));
  }
  done();
}
