/* Valid C that once stopped the code generator or the link: a pointer's
 * distance from an array that spans banks, a pointer difference stored into
 * a variable never read (the pointer, read nowhere
 * else, kept its stores but lost its storage), a member of a const table of records read with a variable index
 * into a local and into an argument, a comparison added to a sum, and a
 * comparison of two elements of two-dimensional arrays, addresses of
 * elements of one array compared. */
#include "e2e.h"

u8 big[300];
u8 *p;
u8 *q;
i16 dist;

struct ent {
  u8 k;
  i16 v;
};
const struct ent tab[4] = { { 1, 100 }, { 2, -200 }, { 3, 300 }, { 4, 400 } };

u8 g[4][5];
i16 h[3][3];
i16 w1[4];

static i16 plus1(i16 x) { return (i16)(x + 1); }

void main(void)
{
  i16 x, loc, n = 0, a = 3, b = 4;
  u8 i, j, idx;
  for (i = 0; i < 4; i++)
    for (j = 0; j < 5; j++) g[i][j] = (u8)(i * 7 + j * 3);
  for (i = 0; i < 3; i++)
    for (j = 0; j < 3; j++) h[i][j] = (i16)(i * 100 - j * 30);
  p = &big[280];
  dist = p - big;
  CHECK16(dist);
  p = &big[299];
  dist = p - big;
  CHECK16(dist);
  p = &big[3];
  dist = p - big;
  CHECK16(dist);
  q = &big[5];
  x = q - big;
  CHECK8(p - &big[1]);
  for (idx = 0; idx < 4; idx++) {
    loc = tab[idx].v;
    CHECK16(loc);
    CHECK16(plus1(tab[idx].v));
  }
  n += a <= b;
  n += b <= a;
  n += a < b;
  CHECK16(n);
  i = 1;
  j = 2;
  CHECK8(g[i][j] < g[j][i]);
  CHECK8(g[i][j] == g[j][i]);
  CHECK8(h[i][j] != h[j][i]);
  CHECK8(h[2][1] > h[1][2]);
  for (idx = 0; idx < 3; idx++) {
    CHECK8(&w1[idx] == &w1[1]);
    CHECK8(&w1[idx + 1] != &w1[0]);
    CHECK8(&big[idx * 100] == &big[200]);
  }
  done();
}
