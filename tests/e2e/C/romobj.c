/* Objects in program memory named as a whole: a const volatile record or
 * union evaluated for its effect alone (g; (g, 1); x = (g, 1)), a
 * T * const object stored through a pointer (*g_4 = g_2), a static const
 * pointer returned, const records copied and then a member read, a const
 * union read from a 2-D array and returned, const longs and pointers
 * stored through pointers and passed as arguments, records of 7 bytes
 * copied from program memory into RAM by name and through pointers; and
 * an integer sum turned into a pointer and stored through
 * (int *)((unsigned)x + (unsigned)y); addresses in program memory as
 * integers read back by flash_read, (unsigned long)&banner[1]; a const
 * object without an initialiser (zero, warning 746) and arrays with fewer
 * initialisers than elements, in program memory and in RAM, each followed
 * by an object that must keep its own value. */
#include "e2e.h"

/* An address as an integer: int on the target, as wide as a pointer on the host. */
#ifdef E2E_TARGET
typedef int iaddr;
typedef unsigned int uaddr;
typedef unsigned long laddr;
extern unsigned char flash_read(unsigned long);
#else
typedef intptr_t iaddr;
typedef uintptr_t uaddr;
typedef uintptr_t laddr;
static u8 flash_read(laddr a) { return *(const u8 *)a; }
#endif

struct S { i16 a; i16 b; };
union U { i32 l; u8 c[4]; };
struct L { u8 z[7]; };
struct R { i16 a; u8 b; };

const volatile struct R g = { 0x1234, 0x56 };
const volatile union U u = { 0x01020304l };
const volatile i32 cvl = -5l;

i16 g_1 = 77;
i16 * const g_2 = &g_1;
i16 *g_3;
i16 **g_4 = &g_3;

const struct S g_5 = { 1, 2 };
const union U g_6[2][2] = { { { 0x11223344l }, { 0x55l } }, { { 0x66l }, { 0x77l } } };
const struct L g_7 = { { 1, 2, 3, 4, 5, 6, 7 } };
const i32 g_8 = 0x12345678l;
const u16 g_9 = 0xBEEF;
struct L * const g_10 = 0;

const volatile i16 z16;
const u8 z_after = 0x5A;
const i8 part[6] = { 1, 2 };
const u8 part_after = 0xA5;
i16 rpart[4] = { 7 };
u8 rpart_after = 9;
i16 arr2[4];
const char banner[] = "hello";
const u8 ctab[3] = { 21, 22, 23 };
laddr fa;
i16 * const ga[2] = { &g_1, &arr2[1] };
const i32 cl = 0x12345l;
const volatile u16 cvu = 9;
u8 * const cpc = (u8 *)&arr2[2];
const float cf = 1.5f;
float fx = 3.0f;

struct S r;
struct L rl;
struct L *prl = &rl;
struct S *pr = &r;
i32 lx;
i32 *plx = &lx;
u16 wx;
u16 *pwx = &wx;
i16 arr[4];
i16 x;
iaddr ax, ay;

static void *f(void)
{
  static u8 s1 = 9;
  static void * const s2 = &s1;
  return s2;
}

static union U first(void) { return g_6[0][0]; }
static i32 second(void) { return g_6[1][1].l; }
static i32 widen(i32 v) { return v + 1; }
static u8 member(struct S s) { return (u8)(s.a + s.b * 16); }

static i16 take(i16 *p) { return *p; }
static i32 takel(i32 v) { return v + 1; }
static struct S rets(void) { return g_5; }

static void set(void)
{
  ax = (iaddr)&arr[0];
  ay = 2 * sizeof(i16);
}

void main(void)
{
  i16 t;
  u8 k;

  g;
  (g, 1);
  x = (g, 1);
  CHECK16(x);
  u;
  t = (u, 2);
  CHECK16(t);
  cvl;
  CHECK32(cvl);

  *g_4 = g_2;
  CHECK8(g_3 == &g_1);
  CHECK16(*g_3);
  **g_4 = 88;
  CHECK16(g_1);

  CHECK8(*(u8 *)f());
  *(u8 *)f() = 10;
  CHECK8(*(u8 *)f());

  r = g_5;
  CHECK16(r.b);
  CHECK16(r.a);
  *pr = g_5;
  CHECK16(pr->b);
  CHECK8(member(g_5));

  CHECK32(first().l);
  CHECK8(first().c[0]);
  CHECK32(second());

  rl = g_7;
  for (k = 0; k < 7; k++) CHECK8(rl.z[k]);
  for (k = 0; k < 7; k++) rl.z[k] = 0;
  *prl = g_7;
  for (k = 0; k < 7; k++) CHECK8(prl->z[k]);

  *plx = g_8;
  CHECK32(lx);
  *pwx = g_9;
  CHECK16(wx);
  CHECK32(widen(g_8));
  *plx = cvl;
  CHECK32(lx);
  CHECK8(g_10 == 0);

  *g_2 = 5;
  CHECK16(take(g_2));
  CHECK8(g_2 == &arr2[0]);
  g_2[0] = 7;
  CHECK16(*(g_2 + 0));
  *ga[1] = 3;
  CHECK16(arr2[1]);
  lx = takel(cl);
  lx = cl + lx;
  CHECK32(lx);
  CHECK8(cl > lx);
  r = rets();
  CHECK16(r.b);
  t = cvu;
  cvu;
  if ((g, 1)) t++;
  t += (g.a, g.b);
  CHECK16(t);
  fx = cf * fx;
  CHECK16((i16)(fx * 4));
  fx = cf;
  CHECK16((i16)(fx * 4));
  *cpc = 1;
  cpc[1] = 2;
  CHECK16(arr2[2]);
  CHECK16((i16)cl);
  CHECK8((u8)cl);
  CHECK32((i32)cvu);

  CHECK16(z16);
  CHECK8(z_after);
  for (k = 0; k < 6; k++) CHECK8(part[k]);
  CHECK8(part_after);
  for (k = 0; k < 4; k++) CHECK16(rpart[k]);
  CHECK8(rpart_after);

  fa = (laddr)&banner[1];
  CHECK8(flash_read(fa));
  fa = (laddr)banner + 4;
  CHECK8(flash_read(fa));
  CHECK8(flash_read((laddr)&ctab[2]));
  CHECK8(flash_read((laddr)ctab));

  set();
  {
    i16 *p = (i16 *)((uaddr)ax + (uaddr)ay);
    *p = 11;
  }
  CHECK16(arr[2]);
  *(i16 *)((uaddr)ax + (uaddr)ay + 2) = -3;
  CHECK16(arr[3]);
  done();
}
