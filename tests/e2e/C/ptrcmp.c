/* Pointers of two classes compared and subtracted. A 1-byte pointer to the
 * small constants holds an offset from their psect's start; a 2-byte pointer
 * that may reach RAM or program memory holds an address. Compared with each
 * other, or subtracted, within one string or table (one of them 200 bytes
 * long), and null or RAM against a constant: the answers must not depend on
 * where the small constants start (the test also links them at 06A4h, off a
 * 256-byte boundary). */
#include "e2e.h"

const char msg[] = "hello, world";
const u8 tab[] = {3, 1, 4, 1, 5, 9, 2, 6};
const u8 big[200] = {1, 2, 3};
u8 ram[6] = {7, 7, 7, 7, 7, 7};
volatile u8 sel;

/* Only constants: 1-byte pointers. */
const char *cp;
const u8 *tp;
const u8 *bp, *bq;
/* Constants or RAM: 2-byte pointers. */
const char *mp;
const u8 *mq, *mb;

u8 same(const u8 *a, const u8 *b) { return a == b; }

/* Only the small constants reach f: a 1-byte pointer, given the elements of
 * an array of pointers read through a pointer to them (2 bytes each). */
u8 second(const char *f) { return f[1]; }

u8 walk(u8 n, const char **v) {
  u8 i, s = 0;
  for (i = 0; i < n; i++) {
    s += second(v[i]);
    CHECK8(v[i] == msg + 2);
    CHECK8(v[i] == cp);
  }
  return s;
}

void main(void) {
  u8 i, j;
  cp = msg + 3;
  tp = tab + 5;
  bp = big + 190;
  bq = big + 2;
  if (sel) {
    mp = (const char *)ram;
    mq = ram;
    mb = ram;
  } else {
    mp = msg;
    mq = tab;
    mb = big;
  }
  for (i = 0; i < 6; i++) {
    CHECK8(mp + i == cp);
    CHECK8(cp == mp + i);
    CHECK8(mp + i != cp);
    CHECK8(mp + i < cp);
    CHECK8(cp < mp + i);
    CHECK8(cp >= mp + i);
    CHECK8(mq + i <= tp);
    CHECK8(tp > mq + i);
  }
  /* Across the 200-byte table, whose addresses pass a 256-byte boundary. */
  for (j = 0; j < 200; j += 37) {
    CHECK8(mb + j < bp);
    CHECK8(bq + 35 == mb + j);
    CHECK8(mb + j >= bq);
    CHECK16(bp - (mb + j));
  }
  CHECK16(cp - mp);
  CHECK16(mp - cp);
  CHECK16(tp - mq);
  CHECK8(cp - mp);
  CHECK16(bp - bq);
  CHECK16(bq - bp);
  CHECK16(bp - mb);
  CHECK16(mb - bq);
  /* RAM and null against constants. */
  mq = ram;
  CHECK8(mq == tp);
  CHECK8(mq != tp);
  tp = 0;
  CHECK8(mq == tp);
  mq = 0;
  CHECK8(mq == tp);
  CHECK8(same(mq, tp));
  CHECK8(same(tab + 2, mq));
  {
    const char *list[4];
    list[0] = "ab";
    list[1] = msg + 2;
    list[2] = "cd";
    list[3] = cp;
    i = walk(4, list);
    CHECK8(i);
  }
  done();
}
