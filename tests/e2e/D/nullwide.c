/* Pointers that only ever hold null beside wider ones, as csmith's programs
 * write them: a local `u16 *****l = 0` is sized as a 1-byte pointer, while
 * the elements of a pointer array keep two bytes. Compared with a 2-byte
 * pointer in either order, the 1-byte one was read as two bytes, its second
 * byte whatever the frame of an earlier call (dirty) left there:
 * `*p = ((0, (g_p[1] = l)) == l)` and `g_p[0] != l` came out wrong. Also
 * 1-byte access pointers compared with 2-byte ones, null stored into locals,
 * parameters, statics, records and array elements of every pointer depth
 * and through typedefs (each of its bytes cleared), null-only pointers
 * passed, returned and chosen by ?: into 2-byte pointers; the same once a
 * known local makes the statement simplified again, which dropped the
 * widening as a conversion between equal types. */
#include "e2e.h"

#ifndef E2E_TARGET
#define near
#endif

typedef u16 *pw_t;
typedef pw_t *ppw_t;
struct S { u8 a; u16 ***pp; u8 b; ppw_t q; };

u16 w0 = 9;
u16 *pw = &w0;
u16 *****g_p[2];
ppw_t g_t[2];
struct S gs;
u16 ***g3;
u8 *g1;
near u8 near_v;
u8 *ga[3];
u8 bank_arr[4];
u16 r;

static void fill(void *p, u8 n)
{
  u8 *b = (u8 *)p;
  while (n--)
    *b++ = 0xA5;
}

/* Leaves 0xA5 in the frame bytes the next call's autos overlay. */
static void dirty(void)
{
  volatile u8 junk[40];
  u8 i;
  for (i = 0; i < 40; i++)
    junk[i] = 0xA5;
}

static u8 isnull(void *p) { return p == 0; }

static u8 bytes_zero(void *p, u8 n)
{
  u8 *b = (u8 *)p;
  u8 k = 1;
  while (n--)
    if (*b++)
      k = 0;
  return k;
}

static void cmp_null_local(u16 *p_12)
{
  u16 *****l_574 = 0;
  *p_12 = ((0, (g_p[1] = l_574)) == l_574);
}

static u8 cmp_locals(void)
{
  u16 *****l1 = 0;
  u16 *****l2 = g_p[0];
  return (u8)((l1 == l2) + 2 * (l2 == l1) + 4 * (l1 != g_p[1]) + 8 * (g_p[0] != l1) + 16 * (g_p[1] == l1));
}

static u8 cmp_branches(void)
{
  u16 *****l = 0;
  u8 k = 0;
  if (g_p[0] == l)
    k |= 1;
  if (l != g_p[1])
    k |= 2;
  if (pw == (u16 *)l)
    k |= 4;
  if ((u16 *)l != pw)
    k |= 8;
  return k;
}

static u8 typedef_null(void)
{
  ppw_t a = 0;
  pw_t b = 0;
  ppw_t c = (ppw_t)0;
  return (u8)((a == (ppw_t)g3) + 2 * (b == 0) + 4 * (c == a) + 8 * (g_t[1] == a) + 16 * (b == pw));
}

static u8 param_null(u16 *****p, u16 ***q)
{
  u8 k = 0;
  if (p == g_p[1])
    k |= 1;
  if (q == g3)
    k |= 2;
  p = 0;
  q = 0;
  if (p == g_p[0])
    k |= 4;
  if (g3 == q)
    k |= 8;
  return k;
}

static u8 access_cmp(void)
{
  u8 *a = &near_v;
  u8 *b = g1;
  return (u8)((a == b) + 2 * (b == a) + 4 * (a != g1) + 8 * (ga[0] == a) + 16 * (a == ga[1]));
}

static u8 local_stores(u8 k)
{
  u16 *****a;
  ppw_t b;
  u16 ***c;
  struct S s;
  u8 res = 0;
  fill(&a, sizeof a);
  fill(&b, sizeof b);
  fill(&c, sizeof c);
  fill(&s, sizeof s);
  a = 0;
  b = (ppw_t)0;
  c = (u16 ***)(void *)0;
  s.pp = 0;
  s.q = 0;
  if (k) {
    g_p[0] = a;
    g_t[0] = b;
    g3 = c;
  }
  res |= bytes_zero(&a, sizeof a);
  res |= bytes_zero(&b, sizeof b) << 1;
  res |= bytes_zero(&c, sizeof c) << 2;
  res |= bytes_zero(&s.pp, sizeof s.pp) << 3;
  res |= bytes_zero(&s.q, sizeof s.q) << 4;
  res |= (a == g_p[1]) << 5;
  res |= (g_t[1] == b) << 6;
  res |= isnull(c) << 7;
  return res;
}

static u8 global_stores(void)
{
  u8 res = 0;
  fill(g_p, sizeof g_p);
  fill(g_t, sizeof g_t);
  fill(&gs, sizeof gs);
  fill(&g3, sizeof g3);
  fill(ga, sizeof ga);
  g_p[1] = 0;
  g_t[0] = 0;
  gs.pp = 0;
  gs.q = (ppw_t)0;
  g3 = 0;
  ga[2] = 0;
  res |= bytes_zero(&g_p[1], sizeof g_p[1]);
  res |= bytes_zero(&g_t[0], sizeof g_t[0]) << 1;
  res |= bytes_zero(&gs.pp, sizeof gs.pp) << 2;
  res |= bytes_zero(&gs.q, sizeof gs.q) << 3;
  res |= bytes_zero(&g3, sizeof g3) << 4;
  res |= bytes_zero(&ga[2], sizeof ga[2]) << 5;
  res |= (g_p[1] == 0) << 6;
  res |= (ga[2] == 0) << 7;
  g_p[0] = 0;
  g_t[1] = 0;
  ga[0] = 0;
  ga[1] = 0;
  return res;
}

static u8 param_store(u16 ***p, u8 *q, ppw_t t)
{
  p = 0;
  q = 0;
  t = 0;
  return (u8)((p == g3) + 2 * (q == g1) + 4 * (t == g_t[0]) + 8 * bytes_zero(&p, sizeof p) +
              16 * bytes_zero(&t, sizeof t));
}

static u8 quest(u8 k)
{
  u16 *****l = 0;
  u8 *a = &near_v;
  u8 *n = 0;
  u16 *****m = k ? l : g_p[0];
  u16 *****m2 = k ? g_p[0] : l;
  u8 *x = k ? a : ga[1];
  return (u8)((m == 0) + 2 * (m2 == 0) + 4 * (x == &near_v) + 8 * ((k ? n : ga[0]) == 0) +
              16 * (ga[1] == (k ? n : a)));
}

static u8 statics(void)
{
  static u16 ***s = 0;
  static u8 *sb = 0;
  static ppw_t st = 0;
  u8 res = (u8)((s == g3) + 2 * (sb == ga[0]) + 4 * (st == g_t[1]));
  s = g3;
  sb = &near_v;
  st = g_t[1];
  return res;
}

/* A null-only pointer passed as, returned as and stored into 2-byte pointers. */
static u16 *pick(u8 k)
{
  u16 *z = 0;
  if (k)
    return pw;
  return z;
}

static u8 same(u16 *a, u16 *b) { return a == b; }

static u8 passing(u8 k)
{
  u16 *z = 0;
  u16 *q;
  u8 res = same(z, pick(k));
  res |= same(pick(k), pw) << 1;
  q = pw;
  dirty();
  q = z;
  res |= (q == 0) << 2;
  res |= (q == pick(0)) << 3;
  res |= same(z, 0) << 4;
  return res;
}

/* The same statements where a known local is substituted, so the statement
 * is simplified again after the widening (which once dropped it again). */
static u8 known_local(i8 *p, u8 k)
{
  u16 *****l = 0;
  u16 *z = 0;
  u8 n = 0;
  u8 res;
  if (k)
    n = 1;
  else
    n = 1;
  *p = (i8)(((g_p[n] = l) == l) + n);
  res = (u8)(g_p[n - 1] != l);
  g_t[n] = (ppw_t)z;
  pw = z;
  res |= (u8)((pw == 0) << 1);
  res |= (u8)(bytes_zero(&g_t[n], sizeof g_t[n]) << 2);
  res |= (u8)((k ? l : g_p[n]) == g_p[n - 1]) << 3;
  return res;
}

void main(void)
{
  dirty();
  r = 7;
  cmp_null_local(&r);
  CHECK16(r);
  dirty();
  CHECK8(cmp_locals());
  dirty();
  CHECK8(cmp_branches());
  dirty();
  CHECK8(typedef_null());
  dirty();
  CHECK8(param_null(0, 0));
  dirty();
  CHECK8(param_null(g_p[1], g3));
  near_v = 3;
  g1 = &near_v;
  ga[0] = &near_v;
  ga[1] = bank_arr;
  dirty();
  CHECK8(access_cmp());
  g1 = 0;
  ga[0] = 0;
  ga[1] = &near_v;
  dirty();
  CHECK8(access_cmp());
  ga[0] = &near_v;
  ga[1] = 0;
  dirty();
  CHECK8(local_stores(0));
  dirty();
  CHECK8(local_stores(1));
  CHECK8(global_stores());
  g3 = 0;
  g1 = 0;
  dirty();
  CHECK8(param_store(g3, &near_v, g_t[0]));
  dirty();
  CHECK8(quest(0));
  dirty();
  CHECK8(quest(1));
  ga[1] = bank_arr;
  dirty();
  CHECK8(quest(0));
  CHECK8(statics());
  CHECK8(statics());
  dirty();
  CHECK8(passing(0));
  dirty();
  CHECK8(passing(1));
  CHECK8(*pw);
  g_p[0] = 0;
  fill(g_t, sizeof g_t);
  dirty();
  CHECK8(known_local((i8 *)&r, 1));
  CHECK16(r);
  pw = &w0;
  dirty();
  CHECK8(known_local((i8 *)&r, 0));
  done();
}
