/* Elements and addresses of arrays of three and four dimensions reached by
 * more than one variable index (csmith's checksum loops over
 * `static const int16_t g[1][4][8]` read g[i][j][k], seeds 20002-20141 with
 * three-dimensional arrays; each row below stopped with 1137 before):
 * - const 3-D arrays of bytes, words, longs and records in program memory
 *   read by three loop indexes, as call arguments, values stored and the
 *   source of a compound assignment; a const volatile one; a 4-D one;
 * - a constant index between two variable ones (a[i][1][k], a[i][j][1],
 *   a[1][j][k]) and rows above 255 bytes (a word product for the row);
 * - the address of an element or of a row taken by two or three variable
 *   indexes (p = &a[i][j], p = a[i][j], &a[i][j][k]) stored, passed and
 *   compared, of 2-D and 3-D const arrays;
 * - indexes that call, divide or read a volatile, byte and signed byte
 *   indexes;
 * - with more than 256 bytes of constants (2-byte pointers to program
 *   memory), an address indexed and then offset by a constant (&r1[i].c,
 *   w1 + i + 1, &w2[i][1]) stored, passed and compared;
 * - RAM 3-D arrays written and read the same ways (these compiled before). */
#include "e2e.h"

struct R { i8 a; u16 b; i32 c; };

static const i16 w3[2][4][8] = {
  { { 0x1BD9, 1, -1, 0x7FFF, -32768, 2, 3, 4 }, { 5, 6, 7, 8, 9, 10, 11, 12 }, { -13, 14 }, { 0 } },
  { { 21, 22, 23, 24, 25, 26, 27, 28 }, { 31 }, { 41, 42, 43 }, { 51, 52, 53, 54, 55, 56, 57, 0x4A6E } } };
static const u8 b3[3][2][5] = { { { 1, 2, 3, 4, 5 }, { 6, 7 } }, { { 8 }, { 9, 10, 11, 12, 255 } }, { { 13, 14 }, { 15 } } };
static const i8 sb3[2][2][3] = { { { -1, 2, -3 }, { 4, -5, 6 } }, { { -7, 8 }, { 127, -128, 0 } } };
static const i32 l3[2][3][4] = { { { 0x39397282l, -2, 3 }, { 4 }, { 5, 6, 7, 8 } },
                                 { { 9, 10 }, { (i32)0xDE1E780Ful, 12 }, { 13, 14, 15, 16 } } };
static const volatile u32 cvl3[1][2][7] = { { { 0x39397282ul, 0xDE1E780Ful, 3, 4, 5, 6, 7 }, { 8, 9 } } };
static const struct R r3[2][2][3] = { { { { 1, 2, 3 }, { -4, 500, -6 } }, { { 7 } } },
                                      { { { 8, 9, 10 }, { 11, 12, 13 }, { -14, 0xFFFF, 0x12345678l } } } };
static const i16 big3[2][3][70] = { { { 1, 2, 3 }, { 4 } }, { { 5 }, { 6, 7, 8 }, { 9, 10, 11, 12 } } };
static const u8 b4[2][2][3][2] = { { { { 1, 2 }, { 3, 4 }, { 5, 6 } }, { { 7, 8 } } }, { { { 9 } }, { { 10, 11 }, { 12 } } } };
static const i16 w2[4][8] = { { 1, 2, 3 }, { 4, 5 }, { 6, 7, 8, 9 }, { 10, 11, 12, 13, 14, 15, 16, 17 } };

static const struct R r1[5] = { { 1, 2, 3 }, { 4, 5, 6 }, { -7, 8, -9 }, { 10, 0xABCD, 0x7F00FF00l }, { 11 } };
static const i16 w1[9] = { 3, 1, 4, 1, 5, 9, 2, 6, 5 };

static i16 rw3[2][3][4];
static u8 rb3[2][2][3];

volatile i16 vi = 1;
volatile u8 vj = 2;
i16 k = 7, m = 3;
i32 x;
u32 crc = 1;

static void acc(u32 v) { crc = crc * 31u + v; }
static void acc2(u16 a, u32 v) { crc = crc * 17u + a + v; }
static i16 id(i16 a) { return a; }
static u32 row_sum(const i16 *p, u8 n)
{
  u32 s = 0;
  while (n--) s = s * 3u + (u16)*p++;
  return s;
}

static void three_loops(void)
{
  i16 i, j, l, n;
  for (i = 0; i < 2; i++)
    for (j = 0; j < 4; j++)
      for (l = 0; l < 8; l++) acc((u32)w3[i][j][l]);
  CHECK32(crc);
  for (i = 0; i < 3; i++)
    for (j = 0; j < 2; j++)
      for (l = 0; l < 5; l++) acc(b3[i][j][l]);
  for (i = 0; i < 2; i++)
    for (j = 0; j < 2; j++)
      for (l = 0; l < 3; l++) acc((u32)sb3[i][j][l]);
  CHECK32(crc);
  for (i = 0; i < 2; i++)
    for (j = 0; j < 3; j++)
      for (l = 0; l < 4; l++) acc2((u16)l, (u32)l3[i][j][l]);
  for (j = 0; j < 2; j++)
    for (l = 0; l < 7; l++) acc(cvl3[0][j][l]);
  CHECK32(crc);
  for (i = 0; i < 2; i++)
    for (j = 0; j < 2; j++)
      for (l = 0; l < 3; l++) {
        acc((u32)r3[i][j][l].a);
        acc(r3[i][j][l].b);
        acc((u32)r3[i][j][l].c);
      }
  CHECK32(crc);
  for (i = 0; i < 2; i++)
    for (j = 0; j < 3; j++)
      for (l = 0; l < 70; l += 23) acc((u32)big3[i][j][l]);
  for (i = 0; i < 2; i++)
    for (j = 0; j < 2; j++)
      for (l = 0; l < 3; l++) {
        acc(b4[i][j][l][0]);
        acc(b4[i][j][l][1]);
        for (n = 0; n < 2; n++) acc(b4[i][j][l][n]);
      }
  CHECK32(crc);
}

static void stores(i16 i, i16 j, i16 l)
{
  x = w3[i][j][l];
  CHECK32(x);
  x += l3[i][j % 3][l % 4];
  CHECK32(x);
  x ^= r3[i][j % 2][l % 3].c;
  CHECK32(x);
  rw3[i][j % 3][l % 4] = w3[i][j][l];
  rw3[i][j % 3][l % 4] += big3[i][j % 3][l * 9];
  rb3[i][j % 2][l % 3] = b3[i + 1][j % 2][l % 5];
  rb3[i][j % 2][l % 3] -= (u8)sb3[i][j % 2][l % 3];
  CHECK16(rw3[i][j % 3][l % 4]);
  CHECK8(rb3[i][j % 2][l % 3]);
}

static void constant_between(i16 i, i16 j, i16 l)
{
  acc((u32)w3[i][1][l]);
  acc((u32)w3[i][j][1]);
  acc((u32)w3[1][j][l]);
  acc((u32)l3[i][2][l]);
  acc((u32)r3[i][1][l % 3].b);
  acc(b4[i][1][j % 3][l % 2]);
  acc(b4[1][i][1][l % 2]);
  CHECK32(crc);
}

static void addresses(i16 i, i16 j, i16 l)
{
  const i16 *p = &w2[i][j];
  const i16 *q;
  const i32 *pl;
  acc((u32)*p);
  p = w3[i][j];
  acc(row_sum(p, 8));
  acc(row_sum(w3[i][j], 4));
  acc(row_sum(&w3[i][j][l], 2));
  q = &w3[i][j][l];
  acc((u32)q[1]);
  acc(q == &w3[i][j][l]);
  acc(q != &w3[1][j][l]);
  acc(p == w3[i][j]);
  pl = &l3[i][j % 3][l];
  acc((u32)*pl);
  acc(row_sum(&big3[i][j % 3][l], 3));
  acc(row_sum(&w2[i][l], 2));
  CHECK32(crc);
}

static u32 long_at(const i32 *p) { return (u32)*p; }

static void offsets(i16 i, u8 bi)
{
  const i32 *pl = &r1[i].c;
  const i16 *p = w1 + i + 1;
  const u16 *pu;
  acc(long_at(pl));
  acc(long_at(&r1[bi].c));
  acc((u32)*p);
  acc(row_sum(w1 + bi + 2, 3));
  acc(row_sum(&w2[i][1], 2));
  pu = &r1[i + 1].b;
  acc(*pu);
  acc(w1 + i + 1 == p);
  acc(&w2[bi][1] != &w2[i][1]);
  pl = &l3[i % 2][bi % 3][1];
  acc((u32)*pl);
  CHECK32(crc);
}

static void effect_indexes(i16 i, i16 j, i16 l)
{
  acc((u32)w3[id(i)][j][l]);
  acc((u32)w3[i][id(j)][l]);
  acc((u32)w3[i][j][id(l)]);
  acc((u32)w3[k / m - 1][vj][l]);
  acc((u32)w3[vi][j][vj]);
  acc(b3[k % m][vi][id(l % 5)]);
  acc2((u16)big3[vi][id(j)][l], cvl3[0][vi][vj]);
  acc(r3[vi][id(i)][vj].b);
  CHECK32(crc);
}

static void byte_indexes(u8 i, u8 j, i8 l)
{
  acc((u32)w3[i][j][l]);
  acc(b3[i][j][l]);
  acc((u32)l3[i][j][l]);
  acc(b4[i][j][l][i]);
  CHECK32(crc);
}

void main(void)
{
  three_loops();
  stores(1, 2, 3);
  stores(0, 3, 7);
  constant_between(0, 2, 3);
  constant_between(1, 1, 1);
  addresses(1, 2, 3);
  addresses(0, 3, 0);
  offsets(1, 3);
  offsets(3, 3);
  effect_indexes(1, 0, 2);
  vi = 0;
  vj = 1;
  k = 4;
  effect_indexes(0, 1, 5);
  byte_indexes(1, 1, 2);
  byte_indexes(0, 0, 1);
  done();
}
