/* Records at fixed addresses named through casts of constants, whose
 * bit-fields of 1 to 8 bits are reached through the addresses passed on:
 * `check(&(*(volatile S *)0x5D0))` and kin. A field in a byte after the
 * record's first was read through a pointer with no pattern (the offset's
 * sum in the pair took wreg, where the read leaves its value: 1137), and
 * a value that had to wait in wreg could not be stored there. Fields are
 * read, stored from variables, members and expressions, changed by
 * compound assignments (shifts, products, quotients and remainders too,
 * which had no pattern even on a named field), compared, passed as
 * arguments, through parameters, a global pointer and the casts themselves;
 * the addresses are compared. */
#include "e2e.h"

/* One field of each width in unsigned char units, and unsigned fields that
 * fill their bytes. */
typedef struct {
  u8 x;
  unsigned a : 1;
  unsigned b : 3;
  unsigned c : 4;
  u8 y;
  unsigned d : 8;
  unsigned e : 7;
  unsigned f : 2;
  unsigned g : 6;
} S;
typedef struct {
  u8 pad;
  u8 w1 : 1;
  u8 w7 : 7;
  u8 w2 : 2;
  u8 w6 : 6;
  u8 w3 : 3;
  u8 w5 : 5;
  u8 w4 : 4;
  u8 w8 : 8;
} T;

#ifdef E2E_TARGET
#define HW(a) ((volatile S *)(a))
#define HT(a) ((volatile T *)(a))
#else
static volatile u8 ram[0x600] __attribute__((aligned(8)));
#define HW(a) ((volatile S *)&ram[a])
#define HT(a) ((volatile T *)&ram[a])
#endif

volatile S *gp;
u8 k = 5;

static u8 use(u8 v) { return U8(v * 3 + 1); }

static u8 check(volatile S *p)
{
  return U8(p->a + 2 * p->b + 16 * p->c + p->d + p->e + p->f + p->g);
}

static void set(volatile S *p, u8 v)
{
  p->x = v;
  p->a = v;
  p->b = p->x;
  p->c = U8(v + 3);
  p->y = 0xC3;
  p->d = p->y;
  p->e = U8(v * 5);
  p->f = k;
  p->g = U8(k + v);
}

static void change(volatile S *p, u8 v)
{
  p->c += v;
  p->e ^= p->x;
  p->b = U8(p->b + 1);
  p->d -= v;
  p->g |= p->a;
  p->a = !p->a;
  p->f = p->y;
}

static u8 compare(volatile S *p, volatile S *q)
{
  u8 r = 0;
  if (p->d == k) r |= 1;
  if (p->a != q->a) r |= 2;
  if (p->c < q->c) r |= 4;
  if (p->e == p->x) r |= 8;
  r |= (p->g > k) << 4;
  r |= (p->b == q->b) << 5;
  return r;
}

/* Compound assignments without an in-place form: shifts, products,
 * quotients and remainders by constants and by variables, named, through a
 * pointer and through a volatile one (1137 before, the named ones too). */
static S named;

static u8 arith(volatile S *p, S *q, u8 v)
{
  named.c = U8(v + 9);
  named.e = v;
  named.c <<= 1;
  named.e >>= 2;
  named.g = U8(v * 7);
  named.g *= 3;
  named.d = U8(v + 200);
  named.d /= 3;
  named.b = U8(v + 5);
  named.b %= 3;
  q->c = U8(v + 1);
  q->c <<= 2;
  q->e = U8(v * 11);
  q->e *= 3;
  q->d = U8(v * 13);
  q->d /= 2;
  q->g = U8(v * 5);
  q->g %= 5;
  q->e >>= v & 3;
  p->c = U8(v + 7);
  p->c <<= v & 3;
  p->e = U8(v * 3);
  p->e *= v;
  p->g = U8(v + 60);
  p->g >>= v & 7;
  p->d = U8(v * 9);
  p->d *= 5;
  return U8(named.c + 2 * named.e + 3 * named.g + named.d + named.b + q->c + q->e + q->d + q->g + p->c +
            p->e + p->g + p->d);
}

static u8 widths(volatile T *t, u8 v)
{
  t->w1 = v;
  t->w2 = U8(v + 1);
  t->w3 = U8(v + 2);
  t->w4 = U8(v + 3);
  t->w5 = U8(v + 4);
  t->w6 = U8(v + 5);
  t->w7 = U8(v + 6);
  t->w8 = U8(v + 7);
  return U8(t->w1 + t->w2 + t->w3 + t->w4 + t->w5 + t->w6 + t->w7 + t->w8);
}

static u8 wsum(volatile T *t)
{
  return U8(t->w1 ^ 2 * t->w2 ^ 3 * t->w3 ^ 4 * t->w4 ^ 5 * t->w5 ^ 6 * t->w6 ^ 7 * t->w7 ^ t->w8);
}

void main(void)
{
  u8 i;
  for (i = 0; i < 3; i++) {
    set(&(*HW(0x5D0)), U8(i * 37 + 9));
    CHECK8(check(&(*HW(0x5D0))));
    CHECK8(use(HW(0x5D0)->c));
    CHECK8(use(U8(HW(0x5D0)->a + HW(0x5D0)->e)));
  }
  set(HW(0x5E0), 200);
  change(&(*HW(0x5E0)), 7);
  CHECK8(check(HW(0x5E0)));
  gp = &(*HW(0x5E0));
  CHECK8(gp->b);
  CHECK8(gp->g);
  gp->e = gp->c;
  CHECK8(check(gp));
  CHECK8(compare(HW(0x5D0), gp));
  CHECK8(compare(gp, HW(0x5D0)));
  CHECK8(gp == HW(0x5E0));
  CHECK8(&(*HW(0x5D0)) != gp);
  CHECK8(HW(0x5D0)->f == gp->f);
  for (i = 0; i < 6; i++)
    CHECK8(arith(HW(0x5D0), (S *)&(*HW(0x5E0)), U8(i * 47 + 1)));
  for (i = 0; i < 4; i++) {
    CHECK8(widths(&(*HT(0x5F0)), U8(i * 61)));
    CHECK8(wsum(HT(0x5F0)));
  }
  HT(0x5F0)->w5 += k;
  HT(0x5F0)->w7 = HT(0x5F0)->w5;
  CHECK8(wsum(HT(0x5F0)));
  done();
}
