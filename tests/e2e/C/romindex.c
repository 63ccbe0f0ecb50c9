/* A constant table's address plus or less a computed index as a 2-byte
 * pointer's value: 300 bytes of tables are more than the small constants
 * hold, so pointers to them have 2 bytes, and a pointer that may reach RAM
 * too is a 2-byte RAM/ROM pointer. tab + i, &tab[i + 1], tab + 7 - i,
 * tab + 4 + s with a signed s, big + 250 + i and a word index big + w, in
 * variables, as arguments and in an array of such pointers; and RAM
 * addresses less an index (ram + 4 - i, loc + 4 - i, &ram[7 - i]) or plus
 * one (&loc[i], &m2[i & 1][i], &recs[i].b) in RAM pointers and in RAM/ROM
 * pointers. */
#include "e2e.h"

const u8 big[300] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 };
const u8 tab[8] = { 5, 6, 7, 8, 9, 10, 11, 12 };
u8 ram[8];
const u8 *gp;
const u8 *arr[3];
const u8 *mq;
u8 *rp;
u8 m2[2][4];
struct rec { u8 a; u8 b; } recs[4];

static u8 first(const u8 *p) { return *p; }

static u8 f(u8 i, i8 s, const u8 *m, u16 w)
{
  const u8 *p;
  u8 r;
  p = tab + i; r = *p;
  p = &tab[i + 1]; r += (u8)(*p << 1);
  p = tab + 7 - i; r += (u8)(*p << 2);
  p = tab + 4 + s; r += (u8)(p[1] << 3);
  gp = &tab[3 - s]; r += (u8)(*gp << 4);
  p = big + w; r += *p;
  arr[i % 3] = tab + 6 - i; r += *arr[i % 3];
  return (u8)(r + first(tab + i) + first(&tab[7 - i]) * 3 + first(big + 250 + i) + first(m + i) * 5);
}

static u8 g(u8 i, i8 s)
{
  u8 loc[5];
  u8 r, k;
  for (k = 0; k < 5; k++) loc[k] = (u8)(k + 40);
  mq = big + 3; r = *mq;
  mq = ram + i; r += *mq;
  mq = &ram[i] + 1; r += (u8)(*mq << 1);
  mq = ram + 4 + s; r += (u8)(*mq << 2);
  mq = &m2[i & 1][i]; r += *mq;
  mq = &recs[i].b; r += *mq;
  mq = &loc[i]; r += (u8)(*mq << 3);
  mq = loc + 4 - i; r += (u8)(*mq << 4);
  rp = ram + 4 - i; *rp += 3; r += *rp;
  rp = &ram[7 - i]; r += (u8)(*rp * 5);
  rp = loc + 4 - i; *rp ^= 0x11; r += loc[4 - i];
  return (u8)(r + first(&m2[1][i]) + first(&recs[i].a) + first(loc + i) * 3);
}

void main(void)
{
  u8 k;
  for (k = 0; k < 8; k++) ram[k] = (u8)(k * 9);
  for (k = 0; k < 4; k++) {
    CHECK8(f(k, (i8)(1 - k), ram, 17u * k));
    CHECK8(f(k, 0, tab, 299u - k));
  }
  for (k = 0; k < 4; k++) {
    recs[k].a = k; recs[k].b = (u8)(k * 3); m2[1][k] = (u8)(k + 7); m2[0][k] = (u8)(k + 17);
  }
  for (k = 0; k < 4; k++) CHECK8(g(k, (i8)(1 - k)));
  for (k = 0; k < 8; k++) CHECK8(ram[k]);
  CHECK8(big[299] + big[7]);
  done();
}
