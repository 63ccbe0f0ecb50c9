/* Pointer shapes that once had no pattern: a store through a pointer that
 * only ever holds null (never run), an address stored through a pointer
 * (*pp = &x), a pointer stepped back by an int index into a small array
 * (p -= n), a pointer's distance from an array counted in elements
 * (y - x.b), a pointer reached through a record's member stepped as it is
 * read (*(s->pos)++), addresses converted to longs, an element's address
 * stored through a pointer (p->next = &a[i]), element addresses passed as
 * pointers to a callee's local array, an address as an integer added to a
 * value, an address compared with a pointer that is only ever null, a
 * 1-byte const record passed by value, addresses of rows of a 2-D array
 * compared (&h[i][0] == &h[1][0]), and string addresses stored into an array
 * of const pointers by a variable index. Addresses differ between the host
 * and the target: only their relations and what is reached through them
 * are results. */
#include "e2e.h"

struct dec {
  u8 mode;
  struct dec *next;
};

static u8 cleared;
static void clear_mode(struct dec *p)
{
  if (p) p->mode = 0;
  cleared++;
}

i16 g;
static void point_at_g(i16 **q) { *q = &g; }

i16 wa[4] = { 11, 22, 33, 44 };
static i16 back(i16 *sp, i16 n)
{
  sp -= n;
  return *sp;
}

struct holder {
  i16 a;
  i16 b[5];
} x;
i16 *y;
static i16 dist(void) { return y - x.b; }

struct input {
  u8 *pos;
  u8 *end;
};
struct input in;
u8 buf[6] = { 3, 1, 4, 1, 5, 9 };
static u16 sum_input(struct input *s)
{
  u16 t = 0;
  u8 k;
  for (k = 0; k < 6; k++) t += s->pos < s->end ? *(s->pos)++ : 100;
  return t;
}

struct node {
  struct node *n;
};
struct node head;
struct node ring[5];
static u8 walk(struct node *p)
{
  u8 c = 0;
  for (; p; p = p->n) c++;
  return c;
}

static void shift_down(u32 *start, u32 *end)
{
  u32 *t = end - 1;
  while (end > start) *end-- = *t--;
}

u8 ba[4];
i16 **never;

struct one {
  u8 v;
};
static const struct one c1 = { 0x5A };
static u8 take_one(const struct one h) { return (u8)(h.v + 1); }

i16 h2[3][3];
static u8 row_one(u8 i) { return &h2[i][0] == &h2[1][0]; }

const char *names[3];

void main(void)
{
  struct dec *np = 0;
  i16 *gp;
  u32 a1, a2, la[5];
  i16 w, v, i, start, end;
  struct node *nx;
  u8 k;

  clear_mode(np);
  CHECK8(cleared);

  point_at_g(&gp);
  *gp = 42;
  CHECK16(g);

  CHECK16(back(wa + 3, 1));
  CHECK16(back(wa + 3, 3));
  CHECK16(back(wa + 2, 2));

  y = x.b;
  CHECK16(dist());
  y = x.b + 4;
  CHECK16(dist());

  in.pos = buf;
  in.end = buf + 4;
  CHECK16(sum_input(&in));
  CHECK8(in.pos == in.end);

  a1 = (u32)(unsigned long)&ba[0];
  a1 += 3;
  a2 = 3 + (u32)(unsigned long)&ba[0];
  CHECK8(a1 == a2);
  CHECK8((u32)(unsigned long)&ba[3] - (u32)(unsigned long)&ba[0]);

  nx = &head;
  for (k = 0; k < 5; k++) {
    nx->n = &ring[k];
    nx = nx->n;
  }
  nx->n = 0;
  CHECK8(walk(&head));
  CHECK8(walk(&ring[2]));

  for (start = 0; start < 5; start += 2)
    for (end = start; end < 5; end++) {
      for (k = 0; k < 5; k++) la[k] = (u32)k * 0x01010101ul;
      shift_down(la + start, la + end);
      for (k = 0; k < 5; k++) CHECK8(la[k]);
    }

  v = 7;
  for (i = 0; i < 3; i++) {
    w = v + i * 3 + (i16)(unsigned long)ba;
    CHECK16(w - (i16)(unsigned long)ba);
  }

  CHECK8(&gp != never);
  CHECK8(&gp == never);

  CHECK8(take_one(c1));

  for (k = 0; k < 3; k++) CHECK8(row_one(k));

  for (k = 0; k < 3; k++) names[k] = "xyz";
  names[1] = "ab";
  for (k = 0; k < 3; k++) CHECK8(names[k][1]);
  done();
}
