/* Bubble sort and insertion sort of byte arrays, signed and unsigned. */
#include "e2e.h"

u8 ua[12] = { 200, 3, 77, 255, 0, 18, 18, 129, 64, 1, 254, 100 };
i8 sa[10] = { -128, 127, 0, -1, 1, 50, -50, 99, -99, 3 };

void sort_u8(u8 *p, u8 n)
{
  u8 i, j, t;
  /* After pass i the largest i + 1 bytes sit at the end, so the inner loop stops before them; n of
     0 or 1 makes no pass. */
  for (i = 0; i + 1 < n; i++)
    for (j = 0; j + 1 < n - i; j++)
      if (p[j] > p[j + 1]) {
        t = p[j];
        p[j] = p[j + 1];
        p[j + 1] = t;
      }
}

void sort_i8(i8 *p, u8 n)
{
  u8 i, j;
  i8 key;
  for (i = 1; i < n; i++) {
    key = p[i];
    j = i;
    /* Testing j first keeps p[-1] from being read when key is the smallest so far. */
    while (j > 0 && p[j - 1] > key) {
      p[j] = p[j - 1];
      j--;
    }
    p[j] = key;
  }
}

void main(void)
{
  u8 i;
  sort_u8(ua, 12);
  sort_i8(sa, 10);
  for (i = 0; i < 12; i++)
    CHECK16(ua[i]);
  for (i = 0; i < 10; i++)
    CHECK16(U8(sa[i]));
  done();
}
