/* Pointers to void step by bytes, as pointers to char do: p + 1, p++,
 * p += n, p - 2 and the difference of two void pointers, through const void
 * pointers and a parameter; a search over records by their addresses as void
 * pointers, halving the distance between two of them. The size of void was
 * taken as 0: p + 1 was p, and a difference was divided by zero (warning
 * 755 and a quotient of all ones); from a peer compiler's regression tests. */
#include "e2e.h"

struct rec {
  void *base;
  u16 flags;
};

static u8 buf[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
static u16 words[4] = {0x1111, 0x2222, 0x3333, 0x4444};
static void *vp = buf;
static const void *cvp = words;
static struct rec recs[3];

static u8 at(const void *p) { return *(const u8 *)p; }
static i16 dist(const void *a, const void *b) { return (i16)(a - b); }
static const void *skip(const void *p, u8 n) { return p + n; }

/* The record whose base is p, searched as a binary search over the distances. */
static struct rec *find(void *p, struct rec *r, u16 n) {
  i16 left = -1, right = (i16)n, mid;
  while (right - left > 1) {
    i16 d;
    mid = (left + right) / 2;
    d = (i16)(r[mid].base - p);
    if (d > 0) right = mid;
    else if (d < 0) left = mid;
    else return r + mid;
  }
  return 0;
}

void main(void) {
  void *p = vp;
  u8 i;
  CHECK8(at(p + 1));
  p++;
  CHECK8(at(p));
  p += 5;
  CHECK8(at(p));
  p = p - 2;
  CHECK8(at(p));
  --p;
  CHECK8(at(p));
  CHECK16(dist(p, vp));
  CHECK16(dist(vp, p));
  CHECK16(dist(&buf[15], vp));
  CHECK8(at(skip(cvp, 3)));
  CHECK8(at(cvp + 2));
  CHECK16(dist(&words[3], cvp));
  CHECK8(p - vp == 3);
  CHECK8(vp + 3 == p);
  for (i = 0; i < 3; i++) {
    recs[i].base = buf + 4 * i;
    recs[i].flags = i;
  }
  CHECK8(find(buf + 4, recs, 3) == &recs[1]);
  CHECK8(find(buf + 8, recs, 3) == &recs[2]);
  CHECK8(find(buf, recs, 3) == &recs[0]);
  CHECK8(find(buf + 5, recs, 3) == 0);
  CHECK16(find(buf + 8, recs, 3)->flags);
  done();
}
