/* A constant table's address plus or less a computed index as a 2-byte
 * pointer's value: 300 bytes of tables are more than the small constants
 * hold, so pointers to them have 2 bytes, and a pointer that may reach RAM
 * too is a 2-byte RAM/ROM pointer. tab + i, &tab[i + 1], tab + 7 - i,
 * tab + 4 + s with a signed s, big + 250 + i and a word index big + w, in
 * variables, as arguments and in an array of such pointers. */
#include "e2e.h"

const u8 big[300] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 };
const u8 tab[8] = { 5, 6, 7, 8, 9, 10, 11, 12 };
u8 ram[8];
const u8 *gp;
const u8 *arr[3];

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

void main(void)
{
  u8 k;
  for (k = 0; k < 8; k++) ram[k] = (u8)(k * 9);
  for (k = 0; k < 4; k++) {
    CHECK8(f(k, (i8)(1 - k), ram, 17u * k));
    CHECK8(f(k, 0, tab, 299u - k));
  }
  CHECK8(big[299] + big[7]);
  done();
}
