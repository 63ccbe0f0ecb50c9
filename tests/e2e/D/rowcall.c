/* Elements reached by two variable indexes whose address holds a call or a
 * volatile read, as call arguments (csmith seed 7417 read g[i][j].f0 of a
 * const 2-D array of 69-byte records, four to a row: the row's 276 bytes
 * make its offset a product the space-preferring build gets from ___wmul):
 * - rows of more than 255 bytes in program memory, records and
 *   words, read by two loop indexes as arguments (RAM rows of records
 *   and words below a bank too);
 * - a row or column index that is a call's result (a[id(i)][j],
 *   a[i][id(j)]), a quotient (a[k / m][j]) or a volatile read (a[vi][j]),
 *   as an argument, as a value stored and inside a compound assignment;
 * - arrays of bytes and of const volatile words. */
#include "e2e.h"

struct S1 { i8 f0; u32 f1; i32 f2; u8 pad[10]; };
struct S2 { i8 f0; i16 f1; u8 f2; struct S1 f5; struct S1 f6; u32 f8; u8 pad[18]; };

static const struct S2 rrec[3][4] = {
  { { 1, 2, 3, { -4, 5, 6 }, { 7, 8, 9 }, 10 }, { -11, 0x1234, 200, { 13, 14, 15 }, { 16, 17, 18 }, 19 } },
  { { 20, -21, 22, { 23, 0xDEADBEEFul, -25 }, { 26, 27, 28 }, 29 } },
  { { 30 }, { 31, 32 }, { -33, 34, 35 }, { 36, 37, 38, { 39 }, { 40, 41, -42 }, 0xCAFEF00Dul } } };
static struct S2 wrec[2][3];
static const i16 cw[3][150] = { { 1, -2, 3 }, { 4, 5, 0x7FFF }, { -9, 0, 8 } };
static i16 rw[3][40];
static const u8 cb[5][5] = { { 1, 2, 3, 4, 5 }, { 6, 7, 8, 9, 10 }, { 11, 12, 13, 14, 15 }, { 16, 17, 18, 19, 255 }, { 20, 21 } };
static const volatile i16 cvw[3][130] = { { 7, 8 }, { 9, -10, 11 }, { 12, 13, 14, -15 } };

volatile i16 vi = 1;
volatile u8 vj = 2;
i16 k = 7, m = 3;
i32 x;

u32 crc = 1;
static void acc(u32 v) { crc = crc * 31u + v; }
static void acc2(u16 a, u32 v) { crc = crc * 17u + a + v; }
static i16 id(i16 a) { return a; }

static void big_rows(void)
{
  i16 i, j;
  for (i = 0; i < 3; i++)
    for (j = 0; j < 4; j++) {
      acc((u32)rrec[i][j].f0);
      acc(rrec[i][j].f1);
      acc(rrec[i][j].f2);
      acc((u32)rrec[i][j].f5.f0);
      acc(rrec[i][j].f6.f2);
      acc(rrec[i][j].f8);
    }
  CHECK32(crc);
  for (i = 0; i < 2; i++)
    for (j = 0; j < 3; j++) {
      wrec[i][j].f1 = (i16)(i * 10 - j);
      wrec[i][j].f8 = (u32)(i + 1) << (8 * j);
    }
  for (i = 0; i < 2; i++)
    for (j = 0; j < 3; j++) {
      acc((u32)wrec[i][j].f1);
      acc(wrec[i][j].f8);
    }
  CHECK32(crc);
  for (i = 0; i < 3; i++)
    for (j = 0; j < 150; j += 37) {
      rw[i][j % 40] = (i16)(cw[i][j] + j);
      acc((u32)cw[i][j]);
      acc2((u16)rw[i][j % 40], (u32)cw[i][149 - j]);
    }
  CHECK32(crc);
}

static void effect_indexes(i16 i, i16 j)
{
  acc((u32)cw[id(i)][j]);
  acc((u32)cw[i][id(j)]);
  acc((u32)cw[k / m][j]);
  acc((u32)cw[vi][j]);
  acc((u32)cw[i][vj]);
  acc((u32)rrec[id(i)][j].f1);
  acc(rrec[i][id(j)].f8);
  acc(rrec[vi][j].f5.f1);
  acc(cb[id(i)][j]);
  acc(cb[i][vj]);
  acc(cb[k % m][id(j)]);
  acc2((u16)cvw[id(i)][j], (u32)cvw[vi][vj]);
  CHECK32(crc);
  x = cw[id(i)][j];
  x += rrec[vi][id(j)].f2;
  rw[id(i)][j] += cw[vi][j];
  rw[i][vj] ^= (i16)rrec[id(i)][vj].f1;
  CHECK32(x);
  CHECK16(rw[i][j]);
  CHECK16(rw[i][vj]);
}

void main(void)
{
  big_rows();
  effect_indexes(1, 2);
  vi = 2;
  vj = 0;
  k = 4;
  effect_indexes(0, 3);
  vi = 0;
  vj = 3;
  m = 5;
  effect_indexes(2, 1);
  done();
}
