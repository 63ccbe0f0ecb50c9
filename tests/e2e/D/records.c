/* Records: members through objects and pointers, whole-structure copy,
 * structures passed by value and returned, an array of structures and a
 * linked list in RAM. */
#include "e2e.h"

struct point {
  i16 x, y;
};

struct item {
  u8 tag;
  struct point at;
  u32 weight;
  struct item *next;
};

struct item items[4];
struct point origin = { -5, 7 };

struct point add(struct point a, struct point b)
{
  struct point r;
  r.x = a.x + b.x;
  r.y = a.y + b.y;
  return r;
}

u32 total(const struct item *p)
{
  u32 s = 0;
  while (p) {
    s += p->weight;
    p = p->next;
  }
  return s;
}

void main(void)
{
  u8 i;
  struct point p, q;
  struct item *it;
  for (i = 0; i < 4; i++) {
    items[i].tag = U8(i + 'a');
    items[i].at.x = I16(i * 100);
    items[i].at.y = I16(-i);
    items[i].weight = U32(i) * 1000000;
    items[i].next = i < 3 ? &items[i + 1] : 0;
  }
  CHECK32(total(items));
  CHECK32(total(&items[2]));
  items[1].next = &items[3];
  CHECK32(total(items));
  p = origin;
  CHECK16(p.x);
  CHECK16(p.y);
  q = add(p, items[3].at);
  CHECK16(q.x);
  CHECK16(q.y);
  items[0].at = q;
  CHECK16(items[0].at.x);
  it = &items[2];
  it->at.x += 5;
  CHECK16(items[2].at.x);
  CHECK8(it->tag);
  CHECK8(items[3].tag);
  done();
}
