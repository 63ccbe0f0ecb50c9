/* Shapes of csmith's random programs that once stopped the code generator:
 * const autos (pointers, arrays) of a function whose autos pass a bank, so
 * they leave the compiled stack for RAM of their own; addresses of elements
 * compared with null as values (&a[1] != 0, &a[i << 2] == 0); compound
 * assignments used as values inside call arguments, also nested
 * (f((x &= y)), f(a, (*p |= g((*q ^= 3))))); elements of const 2-D arrays
 * of bytes and of records read by two int indexes as call arguments, as
 * csmith's checksum loops read them (acc(g_22[i][j]), acc(g_1355[i][j].a)). */
#include "e2e.h"

u8 g_698 = 5;
i32 g_70[3] = { 1, 2, 3 };
i32 l_105[2] = { 7, 8 };
u8 sink;

struct R13 { i32 a; i8 b[3]; };
const i8 g_22[3][4] = { { 1, -2, 3, 4 }, { 5, 6, -7, 8 }, { 9, 10, 11, -12 } };
const struct R13 g_1355[5][3] = {
  { { 1, { 2, 0, 1 } }, { -3, { 4, 0, 2 } }, { 5, { 6, 0, 3 } } },
  { { 7, { 8, 0, 4 } }, { 9, { 10, 0, 5 } }, { 11, { 12, 0, 6 } } },
  { { 13, { 14, 0, 7 } }, { 15, { 16, 0, 8 } }, { 17, { 18, 0, 9 } } },
  { { 19, { 20, 0, 10 } }, { 21, { 22, 0, 11 } }, { 23, { 24, 0, 12 } } },
  { { 25, { 26, 0, 13 } }, { 27, { 28, 0, 14 } }, { 29, { -30, 0, 15 } } } };
u32 crc = 1;
static void acc(u32 v) { crc = crc * 31u + v; }

static u16 mul16(u16 a, u16 b) { return (u16)(a * b); }
static i8 add8(i8 a, i8 b) { return (i8)(a + b); }
static u8 neg8(u8 a) { return (u8)-a; }
static u32 sub32(u32 a, u32 b) { return a - b; }

static u32 wide(u8 k)
{
  u8 * const l_697 = &g_698;
  u8 * const *l_696 = &l_697;
  const u32 l_804[6][8] = { { 1, 2, 3, 4, 5, 6, 7, 8 }, { 9, 10, 11, 12, 13, 14, 15, 16 },
                            { 17, 18, 19, 20, 21, 22, 23, 24 }, { 25, 26, 27, 28, 29, 30, 31, 32 },
                            { 33, 34, 35, 36, 37, 38, 39, 40 }, { 41, 42, 43, 44, 45, 46, 47, 48 } };
  const u8 l_x = 9;
  u32 big[40];
  u8 i;
  u32 s = 0;
  for (i = 0; i < 40; i++) big[i] = i * 3u;
  **l_696 += k;
  for (i = 0; i < 6; i++) s += l_804[i][(u8)(i + k) % 8] + big[i * 5 + k];
  return s + *l_697 + l_x;
}

void main(void)
{
  u8 i, x = 0x3C, y = 0x0F;
  u8 *p = &x;
  u8 q8 = 0x55;
  u8 *q = &q8;
  i16 t;
  u16 w = 300;
  u32 l = 0x12345678ul;

  CHECK32(wide(1));
  CHECK32(wide(3));
  CHECK8(g_698);

  for (i = 0; i < 2; i++) {
    t = (&g_70[1] != 0);
    CHECK16(t);
    CHECK8(&l_105[i << 2] == 0);
    CHECK32(sub32((u32)(&g_70[i] != 0), 7));
  }

  CHECK16(mul16((x &= y), 3));
  CHECK8(x);
  CHECK8(add8((i8)w, (i8)(*p |= neg8((*q ^= 3)))));
  CHECK8(x);
  CHECK8(q8);
  {
    i16 ii, jj;
    for (ii = 0; ii < 3; ii++)
      for (jj = 0; jj < 4; jj++) acc((u32)(i32)g_22[ii][jj]);
    for (ii = 0; ii < 5; ii++)
      for (jj = 0; jj < 3; jj++) {
        acc((u32)g_1355[ii][jj].a);
        acc((u32)(i32)g_1355[ii][jj].b[0]);
        acc((u32)(i32)g_1355[ii][jj].b[2]);
      }
    CHECK32(crc);
  }
  CHECK16(mul16((u16)(l ^= 0xFF00u), (w += 2)));
  CHECK32(l);
  CHECK16(w);
  done();
}
