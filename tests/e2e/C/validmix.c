/* Valid C of several shapes that once stopped the code generator, side by
 * side: x = (*p++ += v) of words and longs, &a[3] - &a[1] over an array of
 * pointers, lp = ram + i with a signed byte, records of 6 and 9 bytes
 * copied through pointers (and an element of an array of them), shifts of
 * words, 24- and 32-bit values through pointers by a count and by a
 * constant (*p <<= n, *p >>= 3), float comparisons compared
 * ((w > 1.0) == (y > 0.0)) in a branch, and string addresses stored into
 * elements of a const char *arr[]. */
#include "e2e.h"

i16 wa[4] = { 100, 200, 300, 400 };
i32 la[3] = { 100000l, -5l, 7l };
i16 *pa[5];
i16 v = 3;
u8 ram[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
u8 *lp;
i8 si = -2;

struct B6 { u8 z[6]; };
struct B9 { i16 a; u8 z[5]; i16 b; };
struct B6 b1 = { { 1, 2, 3, 4, 5, 6 } }, b2;
struct B9 c1 = { 0x1234, { 9, 8, 7, 6, 5 }, -7 }, c2, carr[3];
struct B6 *bp1 = &b1, *bp2 = &b2;
struct B9 *cp1 = &c1, *cp2 = &c2;

i32 sl = 0x01234567l;
u32 ul = 0x89ABCDEFul;
i24 st = I24(0x123456l);
u16 sw = 0x8421;
i32 *slp = &sl;
u32 *ulp = &ul;
i24 *stp = &st;
u16 *swp = &sw;
u8 n = 3;

float w = 2.0f, y = -1.0f;
const char *arr[3];

static u8 diff(i16 **a, i16 **b) { return (u8)(a - b); }

void main(void)
{
  i16 *p = wa;
  i32 *q = la;
  i16 x1;
  i32 x2;
  u8 k;

  x1 = (*p++ += v);
  CHECK16(x1);
  x1 = (*p++ += v);
  CHECK16(x1);
  CHECK16(wa[1]);
  x2 = (*q++ += v);
  CHECK32(x2);
  x2 = (*q++ -= 5);
  CHECK32(x2);
  CHECK32(la[1]);

  CHECK16(&pa[3] - &pa[1]);
  CHECK16(&pa[1] - &pa[4]);
  CHECK8(diff(&pa[4], &pa[0]));

  lp = ram + 5;
  lp = lp + si;
  CHECK8(*lp);
  lp = ram + (si + 6);
  CHECK8(*lp);
  for (k = 0; k < 3; k++) {
    lp = &ram[4] + (i8)(si + k);
    CHECK8(lp[3]);
    lp = ram + (i8)(si + k + 2);
    CHECK8(*lp);
  }

  *bp2 = *bp1;
  for (k = 0; k < 6; k++) CHECK8(b2.z[k]);
  *cp2 = *cp1;
  CHECK16(c2.a);
  CHECK16(c2.b);
  CHECK8(c2.z[4]);
  for (k = 0; k < 3; k++) {
    carr[k] = *cp1;
    carr[k].b += k;
  }
  *cp1 = carr[2];
  CHECK16(c1.b);

  *slp <<= n;
  CHECK32(sl);
  *slp >>= 3;
  CHECK32(sl);
  *ulp >>= n;
  CHECK32(ul);
  *ulp <<= 5;
  CHECK32(ul);
  *stp <<= 4;
  st = I24(st);   /* the host keeps 32 bits */
  CHECK24(st);
  *stp >>= n;
  CHECK24(st);
  *swp >>= 2;
  CHECK16(sw);
  *swp <<= n;
  CHECK16(sw);

  if ((w > 1.0) == (y > 0.0)) CHECK8(1); else CHECK8(2);
  y = 3.0f;
  if ((w > 1.0) == (y > 0.0)) CHECK8(3); else CHECK8(4);
  CHECK8((w < 1.0) != (y < 0.0));

  arr[1] = "hello";
  arr[v - 1] = "xy";
  arr[0] = arr[1] + 1;
  CHECK8(arr[1][0]);
  CHECK8(arr[2][1]);
  CHECK8(arr[0][0]);
  done();
}
