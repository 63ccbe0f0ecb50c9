/* Records and wide values of 2-D arrays copied by computed indexes (csmith
 * seed 12322 copied g_214[i + 2][i + 1] into g_445[i + 1][j + 2], records
 * of 22 bytes with volatile members, rows of 110 and 88 bytes; seeds 12302
 * and 20127 the like; each record row below stopped with 1137 before):
 * - a record element stored from another, the target's or the source's
 *   row index a sum (a[i + 1][j] = b[1][1], a[i + 1][2] = b[1][i],
 *   a[i + 1][j + 2] = b[i + 2][i + 1]), inside loops whose indexes are
 *   globals, and by autos: a byte, a signed byte and a word;
 * - a record read so and stored through a pointer, a record element stored
 *   from a const 2-D array in program memory by computed indexes, and the
 *   copy's value stored again (a[0][0] = (a[i][j + 1] = b[i + 1][i]));
 * - longs and words of 2-D arrays copied the same ways (these compiled
 *   before) and their values used again. */
#include "e2e.h"

struct S0 { u32 f0, f1; volatile i32 f2; volatile u32 f3; u32 f4; i16 f5; };

static struct S0 src[3][4];
static struct S0 dst[3][5];
static const struct S0 csrc[3][4] = {
  { { 1, 2, 3, 4, 5, 6 }, { 0xDEADBEEFul, 8, -9, 10, 11, -12 } },
  { { 13, 14, 15, 16, 17, 18 }, { 19, 20, 21, 22, 23, 24 }, { 25, 26, 27, 28, 29, -30 } },
  { { 31 }, { 32, 33 }, { 34, 35, 36 }, { 37, 38, 39, 40, 0x7F00FF00ul, 0x7FFF } } };
static u32 lsrc[3][4];
static u32 ldst[3][5];
static i16 wdst[3][5];

static i8 g_38;
static u8 g_262;
volatile u8 vb = 1;
volatile i16 vw = 0;

static void fill(void)
{
  u8 i, j;
  for (i = 0; i < 3; i++)
    for (j = 0; j < 4; j++) {
      src[i][j].f0 = 0x01010101ul * (u32)(i * 4 + j + 1);
      src[i][j].f1 = (u32)i << 20 | j;
      src[i][j].f2 = -(i32)(i * 7 + j);
      src[i][j].f3 = 0xA5A50000ul + i * 16 + j;
      src[i][j].f4 = (u32)(j + 1) << (8 * i);
      src[i][j].f5 = (i16)(100 * i - j);
      lsrc[i][j] = 0x11111111ul * (u32)(i + j) + i;
    }
}

static u32 crc = 1;
static void acc(u32 v) { crc = crc * 31u + v; }
static void check_rec(const struct S0 *p)
{
  acc(p->f0);
  acc(p->f1);
  acc((u32)p->f2);
  acc(p->f3);
  acc(p->f4);
  acc((u32)p->f5);
}

/* The shape of seed 12322: globals as loop indexes. */
static void global_indexes(void)
{
  for (g_262 = 0; g_262 <= 1; g_262 += 1)
    for (g_38 = 0; g_38 <= 0; g_38 += 1)
      dst[(g_38 + 1)][(g_262 + 2)] = src[(g_38 + 2)][(g_38 + 1)];
  check_rec(&dst[1][2]);
  check_rec(&dst[1][3]);
  g_38 = (i8)vb;
  dst[g_38 + 1][1] = src[1][1];
  check_rec(&dst[2][1]);
  g_38 = 0;
  dst[g_38 + 1][2] = src[1][g_38];
  check_rec(&dst[1][2]);
  CHECK32(crc);
}

/* Autos read from volatiles: nothing is known of the indexes. */
static void auto_indexes(void)
{
  i8 k = (i8)vb;
  u8 u = vb;
  i16 w = vw;
  struct S0 *p = &dst[0][0];
  dst[k + 1][1] = src[0][0];
  check_rec(&dst[2][1]);
  dst[k + 1][u + 2] = src[k + 1][u + 2];
  check_rec(&dst[2][3]);
  dst[w + 1][w] = src[w + 2][w + 3];
  check_rec(&dst[1][0]);
  dst[u][k + 3] = dst[k - 1][k + 3];
  check_rec(&dst[1][4]);
  *p = src[k + 1][k + 2];
  check_rec(p);
  *p = src[k][u + 1];
  check_rec(p);
  dst[k + 1][u + 3] = csrc[k + 1][u + 1];
  check_rec(&dst[2][4]);
  dst[w + 2][w + 1] = csrc[w + 2][w + 3];
  check_rec(&dst[2][1]);
  /* The copy's value stored again. */
  dst[0][0] = (dst[k][u + 1] = src[k + 1][k]);
  check_rec(&dst[0][0]);
  check_rec(&dst[1][2]);
  CHECK32(crc);
}

static void wide_values(void)
{
  i8 k = (i8)vb;
  u8 u = vb;
  i16 w = vw;
  u32 x;
  ldst[k + 1][u + 2] = lsrc[k + 1][k];
  CHECK32(ldst[k + 1][u + 2]);
  ldst[w + 1][w] = lsrc[w + 1][w + 2];
  CHECK32(ldst[w + 1][w]);
  x = ldst[u][k] = lsrc[k + 1][u + 2];
  CHECK32(x);
  CHECK32(ldst[u][k]);
  wdst[k + 1][u + 1] = src[k + 1][u].f5;
  CHECK16(wdst[k + 1][u + 1]);
  wdst[w][w + 3] = csrc[w + 1][w + 2].f5;
  CHECK16(wdst[w][w + 3]);
}

void main(void)
{
  fill();
  global_indexes();
  auto_indexes();
  vb = 0;
  vw = 1;
  wide_values();
  vb = 1;
  vw = 0;
  wide_values();
  done();
}
