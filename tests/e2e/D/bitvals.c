/* Bit variables and truth values under every operator, for each row of a
 * table of inputs: a comparison's truth stored into a bit, `!`, `~` (a bit's
 * negation), `-`, casts to every integer width signed and unsigned, bits in
 * `?:`, in commas, as arguments and return values, `bit = bit op bit`, the
 * compound assignments `&=`, `|=`, `^=` into bits from comparisons, bits and
 * wider values, bits compared with constants outside 0/1. A value stored
 * into a bit becomes 1 when it is not 0 (the parser folds constants so);
 * the host's twin of a bit is a byte holding 0 or 1, TB gives what a bit
 * stores and BIT_NOT is a bit's `~`. The bits stored are packed eight to a
 * result byte; the wider values of each row are folded into a hash, a word
 * for every ten values (with BITVALS_ROW=<n> they are results of their own,
 * for that row alone, to find the one that differs). */
#include "e2e.h"

#ifdef E2E_TARGET
bit fa, fb, fc;
static bit fs;
#define BIT bit
#define BIT_NOT(x) (~(x))
#define TB(x) (x)
#else
u8 fa, fb, fc;
static u8 fs;
#define BIT u8
#define BIT_NOT(x) (!(x))
#define TB(x) ((x) != 0)
#endif

struct row {
  u8 c;
  i16 a;
  i32 l;
  u8 fa, fb;
};

static const struct row rows[] = {
    {7, 0, 0, 0, 0},
    {0, -3, 70001L, 1, 0},
    {255, 300, -1L, 0, 1},
    {6, 1, 0x10000L, 1, 1},
};

u8 c;
i16 a;
i32 l;
u8 packed, npacked;
u8 row_fa;
u16 hash;
u8 nhash;

#ifdef BITVALS_ROW
static u8 shown;
#define V(w, x) (shown ? (CHECK##w(x), 0) : fold(U32(x)))
#else
#define V(w, x) fold(U32(x))
#endif

/* A value into the row's hash; every tenth value ends a word of results. */
static u8 fold(u32 v)
{
  hash = U16(hash * 31u + U16(v) + U16(v >> 16));
  if (++nhash == 10) {
    CHECK16(hash);
    hash = nhash = 0;
  }
  return 0;
}

/* One stored bit into the packed byte, a full byte into the results. */
static void put(u8 v)
{
  packed = U8((packed << 1) | v);
  if (++npacked == 8) {
    CHECK8(packed);
    packed = npacked = 0;
  }
}

#define STORE(e)   \
  do {             \
    fc = e;        \
    put(fc);       \
  } while (0)
#define COMPOUND(op, e) \
  do {                  \
    fc = fa;            \
    fc op e;            \
    put(fc);            \
  } while (0)

static BIT is7(u8 x) { return x == 7; }
static BIT nonzero(i16 x) { return TB(x); }
static BIT both(void) { return fa & fb; }
static BIT inv(void) { return BIT_NOT(fa); }
static u8 take8(u8 x) { return U8(x + 1); }
static i16 take16(i16 x) { return I16(x - 2); }
static i32 take32(i32 x) { return x * 3; }
static u16 ret16(void) { return fa; }
static i32 ret32(void) { return BIT_NOT(fb); }
static u8 ret8(void) { return !fa; }
static i16 retcmp(void) { return fa == fb; }
static BIT pick(u8 x) { return x ? fa : fb; }
static i16 take2(i16 x, i16 y) { return I16(x * 4 + y); }
static u8 sw(void)
{
  switch (fb) {
  case 0: return 0x40;
  case 1: return 0x41;
  }
  return 0x42;
}
static const u8 tab[] = {0x51, 0x52, 0x53};
static BIT either(void) { return a < 0 || c == 6 && fb; }
static BIT inv2(void) { return inv(); }
static u8 *ptr;
static float real;
static BIT set_ptr(void) { return TB(ptr); }
static u8 arr[4];

static void stores(void)
{
  STORE(c == 7);
  STORE(c != 7);
  STORE(a < 3);
  STORE(a >= -2);
  STORE(l > 70000L);
  STORE(l == -1L);
  STORE(!c);
  STORE(!a);
  STORE(!fa);
  STORE(fa);
  STORE(fa == fb);
  STORE(fa != fb);
  STORE(fa ^ fb);
  STORE(fa & fb);
  STORE(fa | fb);
  STORE(fa && c);
  STORE(fa || a);
  STORE(TB(c));
  STORE(TB(a));
  STORE(TB(l));
  STORE(TB(fa + fb));
  STORE(TB(fa - fb));
  STORE(TB(fa * fb));
  STORE(TB(-fa));
  STORE(BIT_NOT(fa));
  STORE(TB(~(fa == fb)));
  STORE(a ? fa : fb);
  STORE(c ? fa : !fb);
  STORE((a, fb));
  STORE((c, a == 1));
  STORE(is7(c));
  STORE(nonzero(a));
  STORE(both());
  STORE(inv());
  STORE(fa == 2);
  STORE(fa != 2);
  STORE(fa < 2);
  STORE(fa > -1);
  STORE(fa == -1);
  STORE(fa >= 1);
  STORE(fa <= 0);
  STORE(fa == fb + 1);
  STORE(fa < fb);
  STORE(fa + fb == 2);
  STORE(c == fa);
  STORE(a > fb);
  STORE(fa == (c == 7));
  fs = a != 0;
  STORE(fs);
  STORE(TB(fa << 1));
  STORE(TB(fb >> 1));
  STORE(fa ? c == 7 : fb);
  STORE(pick(c));
  STORE(!pick(U8(a)));
  STORE(!!c);
  STORE(TB((u8)fa));
  STORE(fa && fb || c == 6);
  STORE(fa == !fb);
  STORE(!fa != fb);
  STORE(TB(l & 0x10000L));
  STORE(TB(tab[c & 1] & 2));
  STORE(TB(a ? 5 : 0));
  STORE(either());
  fs = fb = c == 6;
  put(fs);
  STORE(fb);
  STORE(fa = 1);
  STORE(+fb);
  ptr = c ? &c : 0;
  STORE(TB(ptr));
  STORE(set_ptr());
  real = a * 0.5f;
  STORE(TB(real));
  STORE(inv2());
  if ((fc = TB(c)) != 0)
    put(1);
  put(fc);
  STORE(TB(arr[c & 3]));
  STORE(fa > fb);
  STORE(fa <= fb);
  STORE((fa & fb) | (fc ^ fa));
  STORE(fa != (a > 3));
  STORE(BIT_NOT(fa) == 0);
  STORE((i8)-fa < 0);
  fa = row_fa;
}

static void compounds(void)
{
  COMPOUND(&=, c == 7);
  COMPOUND(|=, c == 7);
  COMPOUND(^=, c == 7);
  COMPOUND(&=, a < 0);
  COMPOUND(|=, a < 0);
  COMPOUND(^=, a < 0);
  COMPOUND(&=, fb);
  COMPOUND(|=, fb);
  COMPOUND(^=, fb);
  COMPOUND(&=, !fb);
  COMPOUND(|=, !fb);
  COMPOUND(^=, !fb);
  COMPOUND(&=, TB(c));
  COMPOUND(|=, TB(a));
  COMPOUND(^=, TB(l));
  COMPOUND(^=, fa);
  COMPOUND(&=, fa == fb);
  COMPOUND(|=, fa != fb);
  COMPOUND(^=, is7(c));
  COMPOUND(&=, l < 0);
  COMPOUND(^=, BIT_NOT(fb));
  COMPOUND(|=, fb && c);
  COMPOUND(&=, fb || a);
  COMPOUND(^=, a ? fb : fa);
}

static void values(void)
{
  V(16, (u16)BIT_NOT(fa));
  V(16, (i16)BIT_NOT(fa));
  V(8, (i8)BIT_NOT(fa));
  V(8, (u8)BIT_NOT(fb));
  V(32, (i32)BIT_NOT(fa));
  V(32, (u32)BIT_NOT(fb));
  V(24, (i24)fa);
  V(24, (u24)BIT_NOT(fa));
  V(16, (u16)fa);
  V(16, (i16)fb);
  V(32, (i32)fa);
  V(32, (u32)fb);
  V(16, -fa);
  V(32, -(i32)fb);
  V(16, ~(a, fa == fb));
  V(16, ~(a, fa != fb));
  V(16, BIT_NOT((c, fa)));
  V(16, BIT_NOT(fa) + 0);
  V(8, BIT_NOT((a, fa)) + 1);
  V(32, (i32)(fa == fb));
  V(32, -(i32)(fa != fb));
  V(16, fa + 1);
  V(16, fa * 300);
  V(16, fb << 9);
  V(32, (i32)fa << 20);
  V(16, fa + fb);
  V(16, fa - fb);
  V(8, fa ^ fb);
  V(8, fa | c);
  V(16, fb & a);
  V(16, fa ? a : 5);
  V(16, a ? fa : fb);
  V(16, c ? -fa : BIT_NOT(fb) + 0);
  V(32, fb ? l : fa);
  V(8, take8(fa));
  V(16, take16(fb));
  V(32, take32(BIT_NOT(fa)));
  V(16, take16(fa == fb));
  V(8, take8(!fa));
  V(16, ret16());
  V(32, ret32());
  V(8, ret8());
  V(16, retcmp());
  V(8, is7(c) + 2);
  V(8, tab[fa]);
  V(8, tab[fb + 1]);
  V(8, fa && c);
  V(16, fa || a);
  V(8, sw());
  V(16, take2(fa, BIT_NOT(fb)));
  V(16, take2(fa == fb, fb));
  V(8, pick(U8(a)) ? 0x61 : 0x62);
  V(32, l + fa);
  V(32, l - BIT_NOT(fb));
  V(16, a * fb);
  V(8, c & -fb);
  arr[fa] = fb;
  arr[fb + 2] = BIT_NOT(fa);
  V(32, arr[0] | (u16)arr[1] << 4 | (u32)arr[2] << 8 | (u32)arr[3] << 12);
  V(16, fa << (c & 7));
  V(32, (i32)fa * l);
  V(16, fa ? 0x1234 : BIT_NOT(fb));
  V(8, fa + fb + fc);
  {
    i16 t = a;
    i32 w = l;
    t += fa;
    t -= fb;
    t |= fc;
    t ^= !fb;
    w += fa;
    w &= BIT_NOT(fb);
    V(16, t);
    V(32, w);
  }
}

void main(void)
{
  u8 i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    c = rows[i].c;
    a = rows[i].a;
    l = rows[i].l;
    row_fa = rows[i].fa;
    fa = row_fa;
    fb = rows[i].fb;
#ifdef BITVALS_ROW
    shown = i == BITVALS_ROW;
#endif
    stores();
    compounds();
    values();
    while (nhash)
      fold(0);
  }
  while (npacked)
    put(0);
  done();
}
