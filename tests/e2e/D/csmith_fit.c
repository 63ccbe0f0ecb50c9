/* Shapes of csmith's random programs (seeds 2001-2150) that stopped the code
 * generator with 1137, each a statement the fitting steps gave up on:
 * - elements of const volatile 2-D arrays (bytes, records) read by two int
 *   indexes as call arguments, as csmith's checksum loops read them;
 * - addresses of elements of 2-D arrays compared with null inside call
 *   arguments (&g[3][4] != 0: the two offsets folded into one constant);
 * - a store of a long through a pointer read as a narrower value
 *   (g ^= (*p &= k), *q = (i16)(*p = v)), also inside call arguments;
 * - truth values as operands inside call arguments (f((a < b) == (c < d)),
 *   f((x != 0) | (p == &g)), (u32)(truth | truth) < l), also after a store
 *   the argument's comma makes first (f((g = c, (g < d) == (a < b))));
 * - addresses of two different objects compared (&g == &rom[1], &param !=
 *   &g), as values and inside call arguments;
 * - a narrowed value read through two pointers (**p) and a pointer compared
 *   with an element's address (l == &g[i]) as call arguments. */
#include "e2e.h"

struct S0 { i8 f0; i32 f1; u8 f2; };
static const volatile struct S0 cv_rec[3][4] = {
  { { 1, 100000, 7 }, { -2, -5, 8 }, { 3, 7, 9 }, { 4, 8, 10 } },
  { { 5, 9, 11 }, { -6, 10, 12 }, { 7, 11, 13 }, { 8, 12, 14 } },
  { { 9, 13, 15 }, { 10, 14, 16 }, { -11, 15, 17 }, { 12, -16, 18 } } };
static const volatile u8 cv_b[2][3] = { { 7, 9, 200 }, { 1, 0, 255 } };
static const volatile u32 cv_l[3][2] = { { 0x12345678ul, 2 }, { 3, 0xFFFFFFFEul }, { 5, 6 } };

u32 crc = 1;
static void acc(u32 v) { crc = crc * 31u + v; }

static i32 sub32(i32 a, i32 b) { return a - b; }
static u16 add16(u16 a, u16 b) { return (u16)(a + b); }
static i8 add8(i8 a, i8 b) { return (i8)(a + b); }
static u8 id8(u8 a) { return a; }
static i16 id16(i16 a) { return a; }

i32 g_47[5][5];
u32 g_1;
u32 *g_702[3][4] = { { &g_1 } };
i8 c8[3][5];

i8 g_20 = 0x35;
i32 g_19 = 0x11223344l;
i32 g_17[2] = { -1, 0x7F00FF01l };
i8 *gp;
i16 g_24 = 99;

i8 g_106 = 4;
const i8 g_32[4] = { 1, 2, 3, 4 };
i32 g_17b = 6;
u8 g_84;
u8 *g_294 = &g_84;
i16 g_a;

static void two_index(void)
{
  i16 i, j;
  for (i = 0; i < 3; i++)
    for (j = 0; j < 4; j++) {
      acc((u32)(i32)cv_rec[i][j].f0);
      acc((u32)cv_rec[i][j].f1);
      acc(cv_rec[i][j].f2);
    }
  for (i = 0; i < 2; i++)
    for (j = 0; j < 3; j++) acc(cv_b[i][j]);
  for (i = 0; i < 3; i++)
    for (j = 0; j < 2; j++) acc(cv_l[i][j]);
  CHECK32(crc);
}

static void null_offsets(void)
{
  i16 r;
  r = (i16)sub32(1, &g_702[0][3] != 0);
  CHECK16(r);
  r = (i16)sub32(2, &g_47[3][4] != 0);
  CHECK16(r);
  r += (i16)sub32(3, &c8[2][4] == 0);
  CHECK16(r);
  CHECK16(add16(7, &g_47[4][1] != 0));
}

static void narrowed_stores(i32 *l_18, i32 *l_16, i16 *l_24, i32 *l_154)
{
  g_20 ^= ((*l_18) &= 0x0F0F0F0Fl);
  CHECK8(g_20);
  CHECK32(*l_18);
  CHECK16(add16(2, (u16)((g_20 ^= ((*l_16) |= 0x0300l)), 5)));
  CHECK8(g_20);
  CHECK32(*l_16);
  *l_24 = (i16)(*l_154 = 0x00ABCDEFl);
  CHECK16(*l_24);
  CHECK8(add8(1, (i8)(*l_154 ^= 0x5555l)));
  CHECK32(*l_154);
  CHECK8(id8((u8)(*l_16 += 0x10l)));
  CHECK32(*l_16);
  gp = &g_20;
}

static void truth_args(i32 a, i32 b, i16 c, i16 d, u8 x, i32 l)
{
  CHECK16(add16(3, (u16)((a < b) == (c < d))));
  CHECK16(add16(3, (u16)((a > b) != (c >= d))));
  CHECK8(id8((u8)((x != 0) | (g_294 == &g_84))));
  CHECK8(add8((i8)x, (i8)((x == 0) ^ (c < 0))));
  CHECK16(id16((i16)((u32)(i16)((a != 0) | (b != 0)) < (u32)l)));
  CHECK16(id16((i16)((u32)(i16)((a == 0) | (b == 0)) < (u32)l)));
  CHECK16(id16((i16)(((a >= 3) & (c != d)) + 1)));
  CHECK16(add16(1, (u16)((g_a = c), ((g_a < d) == (a < b)))));
  CHECK16(add16(1, (u16)((g_a += 5), ((g_a > d) != (x == 0)))));
  CHECK16(g_a);
}

static void distinct(i32 p)
{
  i16 r;
  CHECK16(add16(1, (u16)(&g_106 == &g_32[1])));
  CHECK16(add16(1, (u16)(&p != &g_17b)));
  r = (i16)(&g_106 != &g_32[3]);
  CHECK16(r);
  r = (i16)(&g_17b == &g_19);
  CHECK16(r);
  CHECK8(id8((u8)((&p == &g_17b) | (p > 3))));
  r = (i16)(&c8[(u8)p & 1][1] == (i8 *)&g_47[1][0]);
  CHECK16(r);
  r = (i16)(&c8[(u8)p & 1][2] != (i8 *)&g_47[0][1]);
  CHECK16(r);
}

static u8 shl8(u16 a, u8 b) { return (u8)(a << (b & 7)); }
static i32 mod32(i32 a, i32 b) { return b ? a % b : a; }

static void arg_reads(const i32 *const *l_788, u8 *const *g_626, i16 *l_63, u8 k, u8 p_9)
{
  static i16 g_43[3] = { 5, 6, 7 };
  CHECK32(mod32((i32)(shl8((u16)**l_788, k) < **g_626), 7));
  CHECK8(id8((u8)(l_63 == &g_43[p_9])));
  CHECK8(id8((u8)(&g_43[p_9] != l_63)));
}

void main(void)
{
  i32 l154 = 0;
  i16 s24 = 0;
  two_index();
  null_offsets();
  narrowed_stores(&g_19, &g_17[1], &s24, &l154);
  narrowed_stores(&g_17[0], &g_19, &g_24, &g_17[1]);
  truth_args(5, 7, -3, 2, 0, 2);
  truth_args(-9, -9, 4, 4, 200, 0);
  truth_args(0, 1, 0, 1, 1, 1);
  distinct(2);
  distinct(9);
  {
    static i32 v788 = 0x1234l;
    static const i32 *p788 = &v788;
    static u8 v626 = 0x40;
    static u8 *p626 = &v626;
    static i16 a63[3];
    arg_reads(&p788, &p626, &a63[1], 2, 1);
    arg_reads(&p788, &p626, &a63[0], 3, 2);
  }
  CHECK8(*gp);
  done();
}
