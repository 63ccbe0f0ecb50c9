/* Stage F, above 64 KiB: a ROM table of 3-byte function pointers whose
   second target the test links at 12344h (fptr_high.sh). The first call
   returns and stores its result; the second goes through tosu to the high
   target, which gpsim's largest PIC18 (64 KiB) cannot hold: the test checks
   that the program counter gpsim is asked to take is that target's. */
#include "e2e.h"

typedef u8 (*op_fn)(u8 a, u8 b);

static u8 op_add(u8 a, u8 b) { return U8(a + b); }
static u8 far_mix(u8 a, u8 b) { return U8((a ^ b) + 0x11); }

static const op_fn ops[2] = {op_add, far_mix};

void main(void) {
  u8 i;
  for (i = 0; i < 2; i++) CHECK8(ops[i](0xC5, 0x3A));
  done();
}
