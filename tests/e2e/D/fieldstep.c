/* Bit-fields stepped inside comparisons (b-- > 0, b++ == 3, --b != 0) at
 * widths 1 and 3, which wrap within the field; members of records that
 * functions return, read straight from the call (f().m); pointer members of
 * a record reached through a pointer, stepped while read (*(c->bp)++). */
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

struct cursor {
  u8 *bp, *be;
  i16 *wp;
};
u8 bytes[4] = { 200, 2, 3, 4 };
i16 words[5] = { -1, 300, 7, -9, 5 };

u8 refills;

u8 refill(struct cursor *c)
{
  refills++;
  return *(c->be - 1) + 5;
}

i16 next(struct cursor *c)
{
  if ((c->bp < c->be ? *(c->bp)++ : refill(c)) < 3) return -5;
  return *(c->wp)++ + 1;
}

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
  {
    struct cursor c;
    c.bp = bytes;
    c.be = bytes + 4;
    c.wp = words;
    for (k = 0; k < 3; k++) {   /* CHECK16 calls next twice: five words read */
      CHECK16(next(&c));
      CHECK8(c.bp - bytes);
      for (n = 0; n < 6 && words + n != c.wp; n++)
        ;
      CHECK8(n);
    }
    CHECK8(refills);
  }
  done();
}
