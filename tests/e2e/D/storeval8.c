/* The value of a byte store whose target has an effect, read by an
 * expression (csmith seed 7199: safe_sub(*g_18 &= l.f0, ...) with g_18 a
 * `int8_t *volatile` and l.f0 a long member narrowed to the byte):
 * - through a volatile pointer (`T *volatile`; `T *const volatile` too, a
 *   pointer object in program memory, seed 7958), signed and unsigned, every
 *   compound operator and the plain store, the value a global, a parameter,
 *   an auto, a narrowed long parameter or member, as a call's argument, as
 *   a value stored and inside a sum;
 * - an element reached by a volatile index, a byte reached through a call's
 *   result, a volatile byte named directly and one through a volatile
 *   pointer to volatile (read once, written once);
 * - the first member of a record through a `T *volatile` (at the record's
 *   own address) changed by a routine's operator, as a statement and as a
 *   value, and bit-fields reached through a `T *volatile` read as values. */
#include "e2e.h"

union U3 { i32 f0; u8 *f1; };
struct S { i32 f0; i16 x; };
struct R { i8 a; i16 w; };
struct B { u8 f : 3; u8 h : 4; };

i8 g_19 = 5, gc = 3, gk, r8;
u8 gu = 0xF0, arr[4] = { 1, 2, 3, 4 };
i16 r16;
volatile i8 vc = 0x55, vc2 = 0x19, vd = -0x23;
volatile i16 vi = 1;
static i8 *volatile g_18 = &g_19;
static u8 *volatile g_u = &gu;
static volatile i8 *volatile g_v = &vc2;
static i8 *const volatile g_593 = &g_19;
static i8 *const volatile g_594 = &gk;
static i8 *const volatile *g_592[3][1] = { { &g_593 }, { &g_594 }, { &g_593 } };
i32 gl = 0x12345687l;
struct R rec[2] = { { 9, 300 }, { -5, 7 } };
struct R *rp = rec;
static struct R *volatile vr = &rec[1];
struct B bits = { 5, 9 };
static struct B *volatile vb = &bits;

static i8 id(i8 a) { return a; }
static u8 idu(u8 a) { return a; }
static i16 sum2(i16 a, i16 b) { return a + b; }
static i8 *pf(void) { return &g_19; }
static u8 *pu(u8 k) { return &arr[k & 3]; }

static void through_volatile(i8 pc, i32 pl)
{
  union U3 l = { -2 };
  struct S s = { 0x1F2E3D4Cl, 1 };
  i8 lc = (i8)(pc + 1);
  r8 = id((*g_18) &= l.f0);
  CHECK8(r8);
  r8 = id((*g_18) |= pc);
  CHECK8(r8);
  r8 = id((*g_18) ^= (i8)pl);
  CHECK8(r8);
  r8 = id((*g_18) += gc);
  CHECK8(r8);
  r8 = id((*g_18) -= lc);
  CHECK8(r8);
  r8 = id((*g_18) &= s.f0);
  CHECK8(r8);
  r8 = id((*g_18) = (i8)pl);
  CHECK8(r8);
  CHECK8(idu((*g_u) ^= (u8)pl));
  CHECK8(idu((*g_u) <<= (pc & 3)));
  CHECK8(idu((*g_u) >>= (pc & 3)));
  CHECK8(idu((*g_u) *= (u8)(pc & 0x0F)));
  CHECK8(idu((*g_u) |= 1));
  CHECK8(idu((*g_u) /= (u8)(pc | 1)));
  CHECK8(idu((*g_u) %= (u8)(lc | 1)));
  r16 = (*g_18 &= gc);
  CHECK16(r16);
  r16 = (i16)((*g_u ^= (u8)pc) + 1);
  CHECK16(r16);
  r16 = sum2(1 + (*g_18 ^= lc), (*g_u |= (u8)gl));
  CHECK16(r16);
  gk = (*g_18 -= pc);
  CHECK8(gk);
  CHECK8(g_19);
  CHECK8(gu);
}

static void other_targets(i8 pc)
{
  r8 = id(arr[vi] &= (u8)pc);
  CHECK8(r8);
  r8 = id(arr[vi + 1] += (u8)gc);
  CHECK8(r8);
  r8 = id(*pf() |= pc);
  CHECK8(r8);
  r8 = id(*pf() ^= gc);
  CHECK8(r8);
  CHECK8(idu(*pu((u8)pc) -= (u8)gc));
  r8 = id(vc &= pc);
  CHECK8(r8);
  r8 = id(vc += gc);
  CHECK8(r8);
  r8 = id(vc = pc);
  CHECK8(r8);
  r8 = id(*g_v ^= pc);
  CHECK8(r8);
  r8 = id(*g_v >>= 1);
  CHECK8(r8);
  r8 = id(*g_593 = (i8)(pc + 3));
  CHECK8(r8);
  r8 = id(*g_593 ^= pc);
  CHECK8(r8);
  r8 = id(*g_594 += gc);
  CHECK8(r8);
  r8 = id(**g_592[vi][0] &= pc);
  CHECK8(r8);
  r8 = id(**g_592[vi][0] = (i8)(gc - pc));
  CHECK8(r8);
  r8 = id(**g_592[vi][0] /= (i8)(pc | 1));
  CHECK8(r8);
  vr->a *= pc;
  CHECK8(vr->a);
  vr->a /= (i8)(pc | 1);
  CHECK8(rec[1].a);
  r8 = id(vr->a *= gc);
  CHECK8(r8);
  r8 = id(vr->a %= (i8)(pc | 1));
  CHECK8(r8);
  r8 = id((rp++)->a -= pc);
  CHECK8(r8);
  rp = rec;
  r16 = sum2(vr->w /= (i16)(pc | 1), 1);
  CHECK16(r16);
  r8 = id(vb->f &= pc);
  CHECK8(r8);
  r8 = id(vb->h += (u8)pc);
  CHECK8(r8);
  r8 = id(vb->f = pc);
  CHECK8(r8);
  CHECK8(bits.f);
  CHECK8(bits.h);
  r16 = sum2(vc |= gc, *g_v -= pc);
  CHECK16(r16);
  CHECK8(vc);
  CHECK8(vc2);
  CHECK8(vd);
  CHECK8(g_19);
  CHECK8(gk);
  CHECK8(arr[0]);
  CHECK8(arr[1]);
  CHECK8(arr[2]);
  CHECK8(arr[3]);
}

void main(void)
{
  through_volatile(3, 0x7FFF0042l);
  through_volatile(-7, -1l);
  g_18 = &gc;
  g_u = &arr[2];
  through_volatile(0x41, 0x80l);
  other_targets(6);
  vi = 2;
  g_v = &vd;
  other_targets(-3);
  done();
}
