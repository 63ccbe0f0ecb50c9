/* Null pointer constants on the left of == and !=, 0 == p and
 * (void *)0 != p, for every pointer class: 1-byte access pointers (to
 * autos), 2-byte RAM pointers, 1-byte const pointers to the small
 * constants, 2-byte const pointers (a 300-byte table), pointers that may
 * reach RAM or ROM, void pointers and function pointers; as values, in
 * branches, in loops, and beside p == 0. Each pointer is given null and an
 * address by the callers, so nothing folds. Addresses of globals compared
 * with null as values, assigned and passed (0 == &h, &g.f0 != 0). */
#include "e2e.h"

u8 ram[4] = { 1, 2, 3, 4 };
i16 words[3] = { 10, 20, 30 };
const u8 small[5] = { 5, 6, 7, 8, 9 };
const u8 big[300] = { 1, 2, 3 };
static u8 counter;

static u8 test_ram(u8 *p)
{
  u8 r = (0 == p) | (((void *)0 != p) << 1) | ((p == 0) << 2);
  if (0 == p) r |= 8;
  if ((void *)0 != p) r |= 16;
  if (!(0 != p)) r |= 32;
  return r;
}

static u8 test_word(i16 *p)
{
  u8 r = (0 == p) | (((void *)0 != p) << 1);
  if ((void *)0 == p) r |= 4;
  if (0 != p) r += (u8)*p;
  return r;
}

static u8 test_small(const u8 *p)
{
  u8 r = (0 == p) | (((void *)0 != p) << 1);
  if (0 == p) r |= 4;
  if ((void *)0 != p) r += *p;
  return r;
}

static u8 test_big(const u8 *p)
{
  u8 r = (0 == p) | (((void *)0 != p) << 1);
  if (0 == p) r |= 4;
  if ((void *)0 != p) r += p[0];
  return r;
}

/* Given RAM and ROM addresses: a pointer that may reach either. */
static u8 test_mixed(const u8 *p)
{
  u8 r = (0 == p) | (((void *)0 != p) << 1);
  if (0 == p) r |= 4;
  if ((const void *)0 != p) r += *p;
  return r;
}

static u8 test_void(void *p)
{
  u8 r = (0 == p) | (((void *)0 != p) << 1);
  if (0 == p) r |= 4;
  if ((void *)0 != p) r |= 8;
  return r;
}

static u8 bump(void) { return ++counter; }
static u8 (*fp)(void);
static u8 test_fptr(u8 (*f)(void))
{
  u8 r = (0 == f) | ((0 != f) << 1);
  if (0 == f) r |= 4;
  if (0 != f) r += f();
  return r;
}

static u8 test_access(u8 use)
{
  u8 loc[3];
  u8 *p = use ? &loc[1] : 0;
  loc[1] = 40;
  if (0 == p) return 1;
  if ((void *)0 != p) return *p;
  return 2;
}

/* A list walked until 0 == p. */
struct node { u8 v; struct node *next; };
struct node n3 = { 3, 0 }, n2 = { 2, &n3 }, n1 = { 1, &n2 };
static u8 walk(struct node *p)
{
  u8 s = 0;
  while (!(0 == p)) {
    s += p->v;
    p = p->next;
  }
  return s;
}

struct S0 { u32 f0; };
struct S0 gs;
u8 h;
i16 t;
static i8 f17(i16 x) { return x + 1; }

void main(void)
{
  u8 i;
  t = (0 == &h);
  CHECK16(t);
  t = (&h != 0);
  CHECK16(t);
  i = (&gs == 0);
  CHECK8(i);
  CHECK8(f17(0 == &gs));
  CHECK8(f17(&gs.f0 != 0));
  for (i = 0; i < 2; i++) {
    CHECK8(test_ram(i ? ram + 2 : 0));
    CHECK8(test_word(i ? &words[1] : 0));
    CHECK8(test_small(i ? small + 3 : 0));
    CHECK8(test_big(i ? big + 2 : 0));
    CHECK8(test_mixed(i ? ram + 1 : 0));
    CHECK8(test_mixed(i ? small : 0));
    CHECK8(test_void(i ? (void *)words : 0));
    fp = i ? bump : 0;
    CHECK8(test_fptr(fp));
    CHECK8(test_access(i));
  }
  CHECK8(walk(&n1));
  CHECK8(walk(0));
  CHECK8(big[299]);
  done();
}
