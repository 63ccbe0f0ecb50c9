/* No object lies at data address 0, the null pointer's value: a search
 * that returns the address of what it found, or null, finds the first
 * element of every table, and the addresses of globals, autos and
 * parameters all differ from null. Built by the driver and run in gpsim. */
#include "e2e.h"

u8 small[4];
u16 words[6];
u8 big[40];

static u8 *find8(u8 *p, u8 n, u8 v)
{
  while (n--) {
    if (*p == v) return p;
    p++;
  }
  return 0;
}

static u16 *find16(u16 *p, u8 n, u16 v)
{
  u8 lo = 0, hi = n;
  while (lo < hi) {
    u8 mid = (u8)((lo + hi) / 2);
    if (p[mid] == v) return &p[mid];
    if (p[mid] < v) lo = (u8)(mid + 1);
    else hi = mid;
  }
  return 0;
}

static u8 not_null(const void *p) { return p != 0; }

static u8 param_at(u8 a, u8 b)
{
  return (u8)(not_null(&a) + not_null(&b));
}

void main(void)
{
  u8 i, local = 3;
  for (i = 0; i < 4; i++) small[i] = (u8)(i + 10);
  for (i = 0; i < 6; i++) words[i] = (u16)(i * 1000u + 7);
  for (i = 0; i < 40; i++) big[i] = (u8)(200 - i);
  CHECK8(find8(small, 4, 10) != 0);
  CHECK8(find8(small, 4, 13) != 0);
  CHECK8(find8(small, 4, 14) != 0);
  CHECK8(find8(big, 40, 200) != 0);
  CHECK8(find16(words, 6, 7) != 0);
  CHECK8(find16(words, 6, 5007) != 0);
  CHECK8(find16(words, 6, 8) != 0);
  CHECK8(not_null(small) + not_null(words) + not_null(big) + not_null(&local) + not_null(&i));
  CHECK8(param_at(1, 2));
  CHECK8(*find8(small, 4, 10));
  done();
}
