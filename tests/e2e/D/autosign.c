/* A 1-byte access pointer to a local array set to the array's address plus
 * or minus a signed byte index (lp = ram + i, &ram[3 + i], ram + 4 - i,
 * &ram[-i], ram + (i8)(k - 3)): reads, stores and compound assignments
 * through it, over indexes of both signs. */
#include "e2e.h"

static u8 walk(i8 d, u8 k)
{
  u8 ram[8];
  u8 *lp;
  i8 i;
  u8 s;
  for (i = 0; i < 8; i++) ram[i] = (u8)(i * 7 + k);
  i = (i8)(d + 4);
  lp = ram + i;
  *lp += 5;
  lp = &ram[3 + d];
  lp[1] ^= 0x33;
  lp = ram + 4 - d;
  *lp = (u8)(*lp + lp[-1]);
  lp = &ram[-d] + 3;
  *lp -= 2;
  lp = ram + 3 - (i8)(k - 3);
  lp[0] = (u8)(lp[1] + 9);
  lp = ram + 7;
  lp = lp - (i8)(k & 3);
  *lp |= 0x80;
  lp = ram + (i8)(d >> 1) + 4;
  s = *lp;
  for (i = 0; i < 8; i++) s = (u8)(s * 3 + ram[i]);
  return s;
}

void main(void)
{
  i8 d;
  u8 k = 0;
  for (d = -3; d <= 3; d++, k++) CHECK8(walk(d, k));
  done();
}
