/* Elements of arrays indexed by signed and unsigned bytes and by ints with
 * constant parts: a[i + 5] with negative i, a[i - 3], a[2 * i + 1],
 * a[150 - 2 * i], a negated index, 2-D arrays, arrays of records, a byte
 * array of exactly 128 and one of 200 bytes with indexes above 127, and a
 * word array of 200 bytes; reads, stores and compound assignments. The
 * indexes come from tables, so no value is known while compiling. */
#include "e2e.h"

struct rec {
  u8 x;
  i16 y;
  u8 z;
};

u8 a128[128];
u8 a200[200];
i16 w40[40];
u16 w100[100];
u8 m[5][7];
i16 m2[3][4];
struct rec recs[9];
i8 sidx[6] = { -5, -4, -1, 0, 2, 3 };
u8 uidx[6] = { 0, 100, 127, 128, 150, 199 };
i16 iidx[4] = { -100, -5, 50, 99 };
i8 negs[2] = { -100, -28 };
i16 wneg = -150;

void main(void)
{
  u8 k, u, r, c;
  i8 s;
  i16 n;
  u16 sum;
  for (k = 0; k < 200; k++)
    a200[k] = U8(k * 7 + 3);
  for (k = 0; k < 128; k++)
    a128[k] = U8(k * 5 + 1);
  for (k = 0; k < 40; k++)
    w40[k] = I16(k * 300 - 6000);
  for (k = 0; k < 100; k++)
    w100[k] = U16(k * 655u + 1);
  for (r = 0; r < 5; r++)
    for (c = 0; c < 7; c++)
      m[r][c] = U8(r * 16 + c);
  for (r = 0; r < 3; r++)
    for (c = 0; c < 4; c++)
      m2[r][c] = I16(r * 1000 - c * 7);
  for (k = 0; k < 9; k++) {
    recs[k].x = k;
    recs[k].y = I16(k * 1111 - 4000);
    recs[k].z = U8(255 - k);
  }
  /* Unsigned byte indexes, up to 199. */
  for (k = 0; k < 6; k++) {
    u = uidx[k];
    CHECK8(a200[u]);
    if (u < 128)
      CHECK8(a128[u]);
    CHECK16(w100[u / 2]);
    CHECK8(a200[u / 2 + 99]);
    if (u >= 3)
      CHECK8(a200[u - 3]);
    CHECK8(a200[2 * (u / 2) + 1]);
  }
  /* Signed byte indexes, negative ones with a constant that makes them good. */
  for (k = 0; k < 6; k++) {
    s = sidx[k];
    CHECK8(a200[s + 5]);
    CHECK16(w40[s + 5]);
    CHECK8(a128[2 * s + 11]);
    CHECK8(a200[-s + 100]);
    CHECK8(a200[150 - 2 * s]);
    CHECK16(recs[s + 5].y);
    CHECK8(recs[s + 5].z);
    CHECK16(w100[s + 96]);
  }
  /* Int indexes. */
  for (k = 0; k < 4; k++) {
    n = iidx[k];
    CHECK8(a200[n + 100]);
    CHECK8(a200[-n + 99]);
    CHECK16(w100[n / 2 + 50]);
    CHECK8(a128[n / 4 + 25]);
  }
  /* Negated indexes. */
  CHECK8(a200[-negs[0]]);
  CHECK8(a200[-negs[1]]);
  CHECK8(a128[-negs[0]]);
  CHECK8(a128[-negs[1] + 99]);
  CHECK8(a200[-wneg]);
  CHECK16(w100[-negs[1]]);
  /* Two dimensions, the row by a signed index with a constant. */
  sum = 0;
  for (k = 0; k < 6; k++) {
    s = sidx[k];
    for (c = 0; c < 7; c++)
      sum = U16(sum * 3 + m[(s + 5) / 2][c]);
    for (c = 0; c < 4; c++)
      sum = U16(sum * 5 + U16(m2[(s + 5) / 3][3 - c]));
  }
  CHECK16(sum);
  /* Stores and compound assignments through the same indexes. */
  for (k = 0; k < 6; k++) {
    s = sidx[k];
    u = uidx[k];
    a200[s + 10] += 1;
    a200[u] = U8(a200[u] ^ 0x5A);
    if (u < 128)
      a128[u] -= 3;
    a128[2 * s + 11] = U8(k + 40);
    w100[u / 2] += 0x1234;
    w40[s + 5] -= 7;
    recs[s + 5].y ^= 0x0F0F;
    recs[s + 5].z += 1;
    m[(s + 5) / 2][k] |= 0x80;
    m2[(s + 5) / 3][s + 5 > 3 ? 3 : s + 5] += 100;
  }
  for (k = 0; k < 4; k++) {
    n = iidx[k];
    a200[n + 100] += 2;
    a200[-n + 99] -= 1;
  }
  sum = 0;
  for (k = 0; k < 200; k++)
    sum = U16(sum * 31 + a200[k]);
  CHECK16(sum);
  sum = 0;
  for (k = 0; k < 128; k++)
    sum = U16(sum * 31 + a128[k]);
  CHECK16(sum);
  sum = 0;
  for (k = 0; k < 100; k++)
    sum = U16(sum * 7 + w100[k]);
  for (k = 0; k < 40; k++)
    sum = U16(sum * 7 + U16(w40[k]));
  CHECK16(sum);
  sum = 0;
  for (r = 0; r < 5; r++)
    for (c = 0; c < 7; c++)
      sum = U16(sum * 3 + m[r][c]);
  for (r = 0; r < 3; r++)
    for (c = 0; c < 4; c++)
      sum = U16(sum * 5 + U16(m2[r][c]));
  for (k = 0; k < 9; k++)
    sum = U16(sum * 11 + recs[k].x + U16(recs[k].y) + recs[k].z);
  CHECK16(sum);
  done();
}
