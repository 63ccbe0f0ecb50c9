/* An initialised-data block that fits the 18F4620's RAM only when its
 * objects fill the gaps that bank boundaries leave: twelve 130-byte tables
 * (two never share a bank, so each leaves 126 bytes before the next bank)
 * and twelve 120-byte tables after them, each initialised. Laid out one
 * after another the block needs about 18 banks; with the 120-byte tables in
 * the gaps it needs 12. Every table is read whole, some elements are
 * changed through the table's name and through a pointer, and the sums go
 * to the results. */
#include "e2e.h"

u8 big0[130] = {1, 0, 200, 40};
u8 big1[130] = {2, 7, 200, 41};
u8 big2[130] = {3, 14, 200, 42};
u8 big3[130] = {4, 21, 200, 43};
u8 big4[130] = {5, 28, 200, 44};
u8 big5[130] = {6, 35, 200, 45};
u8 big6[130] = {7, 42, 200, 46};
u8 big7[130] = {8, 49, 200, 47};
u8 big8[130] = {9, 56, 200, 48};
u8 big9[130] = {10, 63, 200, 49};
u8 big10[130] = {11, 70, 200, 50};
u8 big11[130] = {12, 77, 200, 51};
u8 mid0[120] = {100, 3, 255, 9, 0};
u8 mid1[120] = {101, 3, 254, 9, 13};
u8 mid2[120] = {102, 3, 253, 9, 26};
u8 mid3[120] = {103, 3, 252, 9, 39};
u8 mid4[120] = {104, 3, 251, 9, 52};
u8 mid5[120] = {105, 3, 250, 9, 65};
u8 mid6[120] = {106, 3, 249, 9, 78};
u8 mid7[120] = {107, 3, 248, 9, 91};
u8 mid8[120] = {108, 3, 247, 9, 104};
u8 mid9[120] = {109, 3, 246, 9, 117};
u8 mid10[120] = {110, 3, 245, 9, 130};
u8 mid11[120] = {111, 3, 244, 9, 143};

static u16 sum(const u8 *p, u8 n) {
  u16 s = 0;
  u8 i;
  for (i = 0; i < n; i++) s += p[i] * (u16)(i + 1);
  return s;
}

static void touch(u8 *p, u8 n, u8 k) {
  p[n - 1] = k;
  p[n / 2] += k;
  p[0] ^= k;
}

int main(void) {
  u8 *bigs[12];
  u8 *mids[12];
  u8 i;
  bigs[0] = big0;
  mids[0] = mid0;
  bigs[1] = big1;
  mids[1] = mid1;
  bigs[2] = big2;
  mids[2] = mid2;
  bigs[3] = big3;
  mids[3] = mid3;
  bigs[4] = big4;
  mids[4] = mid4;
  bigs[5] = big5;
  mids[5] = mid5;
  bigs[6] = big6;
  mids[6] = mid6;
  bigs[7] = big7;
  mids[7] = mid7;
  bigs[8] = big8;
  mids[8] = mid8;
  bigs[9] = big9;
  mids[9] = mid9;
  bigs[10] = big10;
  mids[10] = mid10;
  bigs[11] = big11;
  mids[11] = mid11;
  for (i = 0; i < 12; i++) {
    touch(bigs[i], 130, (u8)(i * 11 + 1));
    touch(mids[i], 120, (u8)(i * 5 + 2));
  }
  big3[129] += 1;
  mid7[119] += 2;
  big11[64] = 77;
  mid0[60] = 66;
  for (i = 0; i < 12; i++) {
    CHECK16(sum(bigs[i], 130));
    CHECK16(sum(mids[i], 120));
  }
  CHECK8(big0[0]);
  CHECK8(big11[129]);
  CHECK8(mid11[0]);
  CHECK8(mid11[119]);
  done();
  return 0;
}
