/* qsort and bsearch on the target against the host C library: arrays of
   random ints (a fixed sequence, duplicates included) of 0, 1, 2, 3, 17 and
   100 elements sorted up and down, an array of 3-byte records by their first
   byte; bsearch for every element, for values between and beyond them, and
   in an empty array. Sorted arrays are reported as a checksum. */
#include <stdlib.h>
#include "e2e.h"

/* The sorted objects start at space[1]: space may be placed at address 0,
   where a pointer to its first element would read as the null pointer that
   bsearch returns for "not found". */
i16 space[101];
#define data (space + 1)
i16 copy[100];
u8 recs[120];

static u16 next = 1;
static i16 random16(void)
{
  next = U16(next * 25173u + 13849u);
  return I16(next);
}

static int up(const void *a, const void *b)
{
  i16 x = *(const i16 *)a, y = *(const i16 *)b;
  return x < y ? -1 : x > y;
}

/* Not up(b, a): the functions a pointer calls take their arguments at one
   offset of the compiled stack, which a member calling another cannot share
   with its callee (the linker reports that as 1238). */
static int down(const void *a, const void *b)
{
  i16 x = *(const i16 *)a, y = *(const i16 *)b;
  return x > y ? -1 : x < y;
}

static int by_first(const void *a, const void *b)
{
  return (int)*(const u8 *)a - (int)*(const u8 *)b;
}

/* A checksum of the first n elements, in order. */
static u16 sum_ints(u8 n)
{
  u8 i;
  u16 sum = 0, v;
  for (i = 0; i < n; i++) {
    v = U16(data[i]);
    sum = U16(sum * 31u);
    sum += v;
  }
  return sum;
}

static const u8 sizes[] = { 0, 1, 2, 3, 17, 100 };

void main(void)
{
  u8 s, i, n, b, c, found, misses;
  i16 key;
  i16 *p;
  for (s = 0; s < sizeof sizes; s++) {
    n = sizes[s];
    for (i = 0; i < n; i++) {
      key = random16();
      if (s == 5) key = I16(key % 50);
      data[i] = key;
    }
    qsort(data, n, sizeof data[0], up);
    CHECK16(sum_ints(n));
    for (i = 0; i < n; i++) copy[i] = data[i];
    /* Every element is found, and what is found equals it. */
    found = 0;
    for (i = 0; i < n; i++) {
      key = copy[i];
      p = (i16 *)bsearch(&key, data, n, sizeof data[0], up);
      if (p && *p == key) found++;
    }
    CHECK8(found);
    /* Values between and beyond the elements are not. */
    misses = 0;
    for (i = 0; i <= n; i++) {
      if (i < n) {
        key = data[i];
        key = I16(key - 1);
      } else
        key = 32767;
      if (bsearch(&key, data, n, sizeof data[0], up) == 0) misses++;
    }
    CHECK8(misses);
    qsort(data, n, sizeof data[0], down);
    CHECK16(sum_ints(n));
  }
  for (i = 0; i < 40; i++) {
    b = U8(random16());
    recs[3 * i] = b;
    b ^= 0x33;
    recs[3 * i + 1] = b;
    recs[3 * i + 2] = i;
  }
  qsort(recs, 40, 3, by_first);
  n = 0;
  b = 0;
  for (i = 0; i < 40; i++) {
    c = recs[3 * i];
    if (b <= c) n++;
    b = c;
  }
  CHECK8(n);
  n = 0;
  for (i = 0; i < 40; i++) {
    b = recs[3 * i + 1];
    c = recs[3 * i];
    if ((b ^ c) == 0x33) n++;
  }
  CHECK8(n);
  key = 5;
  CHECK8(bsearch(&key, data, 0, sizeof data[0], up) == 0);
  done();
}
