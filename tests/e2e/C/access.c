/* 1-byte access pointers: every object such a pointer may reach lies in the
 * access bank, near variables at its foot and special-function registers
 * (port latches and the table pointer's low byte) at its top, so a value
 * above the access split reaches the registers at 0xF80-0xFFF. Registers
 * written through the pointer are read back by name and the other way
 * round. (The product registers would do as well, but the code generator
 * uses them as scratch.) */
#include "e2e.h"

#ifdef E2E_TARGET
near u8 n1, n2;
volatile u8 LATB @ 0xF8A;
volatile u8 LATC @ 0xF8B;
volatile u8 TBLPTRL @ 0xFF6;
#else
u8 n1, n2;
volatile u8 LATB, LATC, TBLPTRL;
#endif


void main(void)
{
  u8 *p;
  u8 i, s;
  n1 = 17;
  n2 = 34;
  p = &LATB;
  *p = 0x5A;
  CHECK8(LATB);
  LATC = 0xC3;
  p++;
  CHECK8(*p);
  *p += 5;
  CHECK8(LATC);
  p = &TBLPTRL;
  TBLPTRL = 0x81;
  CHECK8(*p);
  *p ^= 0xFF;
  CHECK8(TBLPTRL);
  s = 0;
  for (i = 0; i < 4; i++) {
    if (i == 0)
      p = &n1;
    else if (i == 1)
      p = &LATB;
    else if (i == 2)
      p = &TBLPTRL;
    else
      p = &n2;
    *p = i * 16 + 3;
    s += *p;
  }
  CHECK8(s);
  CHECK8(n1);
  CHECK8(LATB);
  CHECK8(TBLPTRL);
  CHECK8(n2);
  p = &n1;
  CHECK8(*p);
  p = &n2;
  *p = *p + 1;
  CHECK8(n2);
  done();
}
