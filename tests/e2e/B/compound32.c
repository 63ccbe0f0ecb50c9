/* Compound products of 32-bit targets, also through a pointer that steps on
 * (*p++ *= 3 multiplies in place through ___aslmul, p stepping once). */
#include "e2e.h"
u32 arr[3] = { 5, 0x10000, 0x12345678 };
i32 sarr[2] = { -7, 100000 };
void main(void)
{
  u32 *p = arr;
  i32 *q = sarr;
  u8 i;
  for (i = 0; i < 3; i++)
    *p++ *= 3;
  *q++ *= -2;
  *q *= 5;
  CHECK32(arr[0]); CHECK32(arr[1]); CHECK32(arr[2]);
  CHECK32(sarr[0]); CHECK32(sarr[1]);
  CHECK8(U8(p - arr));
  done();
}
