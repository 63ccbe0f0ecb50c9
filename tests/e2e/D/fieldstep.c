/* Bit-fields stepped inside comparisons (b-- > 0, b++ == 3, --b != 0) at
 * widths 1 and 3, which wrap within the field; members of records that
 * functions return, read straight from the call (f().m). */
#include "e2e.h"

struct bits {
  unsigned one : 1;
  unsigned three : 3;
  unsigned rest : 4;
};

typedef struct {
  u8 hours, day, month;
  i16 year;
} stamp;

volatile u8 seed = 1;

stamp make(u8 h)
{
  stamp s;
  s.hours = h;
  s.day = U8(h + 1);
  s.month = U8(h + 2);
  s.year = 2000 + h;
  return s;
}

void main(void)
{
  struct bits b;
  u8 n, k;
  b.one = seed;
  b.three = 5;
  b.rest = 9;
  n = 0;
  while (b.one-- > 0) {
    n++;
    if (n > 10) break;
  }
  CHECK8(n);
  CHECK8(b.one);
  n = 0;
  while (b.three++ != 3) {
    n++;
    if (n > 20) break;
  }
  CHECK8(n);
  CHECK8(b.three);
  for (k = 0; k < 9; k++) {
    CHECK8(b.three-- == 0);
    CHECK8(b.three);
  }
  CHECK8(b.rest);
  n = 0;
  if (make(seed).hours != 1 || make(seed).day != 2 || make(seed).month != 3 || make(seed).year != 2001) n = 1;
  CHECK8(n);
  CHECK8(make(U8(seed + 6)).month);
  CHECK16(make(U8(seed + 9)).year);
  done();
}
