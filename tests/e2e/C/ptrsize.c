/* sizeof over pointers whose size the code generator chooses: a structure
 * member pointing only to the small constants is one byte, so sizeof of the
 * member clears that byte alone (the count beside it stays), whole records
 * are copied and cleared by sizeof of the record, and element counts come
 * from sizeof of the array over sizeof of an element. No result depends on a
 * size itself, which the host's pointers do not share. fill and copy take
 * the place of memset and memcpy, which this build does not declare. */
#include "e2e.h"

const u8 msg[] = "hello, world";
const u8 tbl[] = {3, 1, 4, 1, 5, 9, 2, 6};
struct ent { const u8 *s; u8 n; };
struct ent ents[3];
struct ent one = {tbl + 2, 77};

void fill(void *p, u8 v, u16 n) {
  u8 *q = p;
  while (n--) *q++ = v;
}

void copy(void *d, const void *s, u16 n) {
  u8 *q = d;
  const u8 *r = s;
  while (n--) *q++ = *r++;
}

u8 suments(const struct ent *e, u8 k) {
  u8 s = 0;
  while (k--) {
    s += *e->s + e->n;
    e++;
  }
  return s;
}

void main(void) {
  u8 i;
  struct ent e;
  CHECK8(sizeof ents / sizeof ents[0]);
  for (i = 0; i < sizeof ents / sizeof ents[0]; i++) ents[i].n = 10 * i + 1;
  ents[0].s = tbl; ents[1].s = msg + 1; ents[2].s = tbl + 2;
  CHECK8(suments(ents, sizeof ents / sizeof *ents));
  fill(&ents[1].s, 0, sizeof ents[1].s);
  CHECK8(ents[1].n); CHECK8(ents[1].s == 0);
  ents[1].s = msg;
  e = ents[2]; CHECK8(*e.s); CHECK8(e.n);
  copy(&e, &one, sizeof e); CHECK8(*e.s); CHECK8(e.n);
  fill(&e.s, 0, sizeof e.s); CHECK8(e.n); CHECK8(e.s == 0);
  copy(&ents[0], &one, sizeof ents[0]);
  CHECK8(suments(ents, 3));
  fill(ents, 0, sizeof ents);
  for (i = 0; i < 3; i++) CHECK8(ents[i].s == 0 && ents[i].n == 0);
  done();
}
