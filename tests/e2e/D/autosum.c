/* A 1-byte access pointer to a local array set to the array's address plus
 * a computed byte index (lp = ram + (k & 3), &ram[j], ram + j + 1): reads,
 * stores and compound assignments through it, in a loop over k. */
#include "e2e.h"

static u8 walk(u8 k)
{
  u8 ram[8];
  u8 *lp;
  u8 j, s;
  for (j = 0; j < 8; j++) ram[j] = (u8)(j * 7 + k);
  lp = ram + (k & 3);
  lp[1] += 2;
  *lp ^= 0x55;
  s = (u8)(*lp + lp[2]);
  j = (u8)(k >> 1) & 3;
  lp = &ram[j];
  *lp = (u8)(*lp + s);
  lp = ram + j + 1;
  lp[3] = (u8)(lp[0] - 9);
  for (j = 0, s = 0; j < 8; j++) s = (u8)(s * 3 + ram[j]);
  return s;
}

void main(void)
{
  u8 k;
  for (k = 0; k < 12; k++) CHECK8(walk(k));
  done();
}
