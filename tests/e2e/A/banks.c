/* Globals and statics spread over several RAM banks, arrays indexed by
 * variables (through FSR), static locals that keep their values between
 * calls, and an initialised table copied and summed. */
#include "e2e.h"

u8 big1[200];
u16 big2[150];
u8 near1 = 9;
i16 init[8] = { 1, -2, 300, -400, 5000, -6000, 32767, -32768 };
static u16 hidden;

u8 counter(void)
{
  static u8 n = 40;
  return n++;
}

void main(void)
{
  u8 i;
  u16 sum = 0;
  i16 ssum = 0;
  for (i = 0; i < 200; i++)
    big1[i] = U8(i * 3 + near1);
  for (i = 0; i < 150; i++)
    big2[i] = U16(big1[i] * 257u + i);
  for (i = 0; i < 200; i += 13)
    CHECK16(big1[i]);
  for (i = 0; i < 150; i += 11)
    CHECK16(big2[i]);
  for (i = 0; i < 150; i++)
    sum = U16(sum + big2[i]);
  CHECK16(sum);
  for (i = 0; i < 8; i++)
    ssum = I16(ssum + init[i]);
  CHECK16(ssum);
  CHECK16(counter());
  CHECK16(counter());
  CHECK16(counter());
  hidden = U16(big2[149] - big1[199]);
  CHECK16(hidden);
  CHECK16(near1);
  done();
}
