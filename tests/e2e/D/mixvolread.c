/* Volatile objects of 2 to 4 bytes and records read for their effect alone
 * through pointers that may point to RAM or to program memory (a statement
 * of its own, the left of a comma, a store into an auto nothing reads): the
 * read had no pattern and stopped with 712 (csmith seeds 3056 and 4046).
 * - words, 3-byte values, longs, floats, records of 3 and 8 bytes, each
 *   reached in RAM and in program memory through one parameter;
 * - a volatile pointer to `T *const volatile`, which the program may change
 *   from outside, so the pointer it points to may point to program memory
 *   too (`*g;` and `l = (*g != (*q = &x))` with l never read);
 * - a volatile record through a pointer in a comma inside a compound
 *   assignment (`l |= (*g, v)`), a pointer stepped while it is read for its
 *   effect (`*p++;`, `*++p;`), elements by byte and word indexes (`p[i];`),
 *   and reads whose value counts beside them. */
#include "e2e.h"

struct R3 { u8 a; i16 b; };
struct R8 { u8 a[8]; };

volatile u16 ram_w = 0x1234;
const volatile u16 rom_w = 0xBEEF;
volatile u24 ram_t = U24(0xABCDEF);
const volatile u24 rom_t = 0x010203;
volatile i32 ram_l = -70000L;
const volatile i32 rom_l = 0x12345678L;
volatile float ram_f = 2.5;
const volatile float rom_f = -0.75;
volatile struct R3 ram_r3 = { 7, -300 };
const volatile struct R3 rom_r3 = { 9, 1000 };
volatile struct R8 ram_r8 = { { 1, 2, 3, 4, 5, 6, 7, 8 } };
const volatile struct R8 rom_r8 = { { 8, 7, 6, 5, 4, 3, 2, 1 } };
volatile u16 ram_ws[3] = { 10, 20, 30 };
const volatile u16 rom_ws[3] = { 100, 200, 300 };
volatile i32 ram_ls[4] = { 1, -2, 300000L, 4 };
const volatile i32 rom_ls[4] = { -5, 6, 7, -800000L };

volatile u32 cell = 0x11223344ul;
volatile u32 *volatile g_152 = &cell;
volatile u32 *const volatile *volatile g_151 = &g_152;
u32 other[2];

volatile struct R3 rec = { 3, 4 };
volatile struct R3 *g_453 = &rec;

u8 k;
i32 acc;

static u16 words(const volatile u16 *p, u8 v)
{
  u16 kept;
  *p;
  k += (*p, v);
  kept = *p;            /* nothing reads it */
  return (u16)(*p + v);
}

static u32 triples(const volatile u24 *p, u8 v)
{
  u24 kept;
  *p;
  k += (*p, v);
  kept = *p;
  return *p + v;
}

static i32 longs(const volatile i32 *p, u8 v)
{
  i32 kept;
  *p;
  acc |= (*p, v);
  kept = *p;
  return *p - v;
}

static i16 floats(const volatile float *p, u8 v)
{
  float kept;
  *p;
  k += (*p, v);
  kept = *p;
  return (i16)(*p * 4);
}

static i16 records3(const volatile struct R3 *p, u8 v)
{
  struct R3 kept;
  *p;
  k += (*p, v);
  kept = *p;
  return (i16)(p->a + p->b);
}

static u8 records8(const volatile struct R8 *p, u8 v)
{
  struct R8 kept;
  *p;
  k += (*p, v);
  kept = *p;
  return (u8)(p->a[0] + p->a[7] + v);
}

static u16 stepped(const volatile u16 *p)
{
  *p++;
  (*p++, k++);
  return *p;
}

/* Elements by byte and word indexes, and a pointer stepped before the read. */
static i32 indexed(const volatile i32 *p, u8 i, u16 wi)
{
  p[i];
  p[wi];
  acc += (p[i + 1], 2);
  *++p;
  return p[i] + p[wi];
}

void main(void)
{
  i32 l_216 = 1;
  i32 l_521 = 6;
  i16 l_525 = 1;
  u32 *l_524 = 0;
  u32 **l_523 = &l_524;

  CHECK16(words(&ram_w, 1));
  CHECK16(words(&rom_w, 2));
  CHECK32(triples(&ram_t, 3));
  CHECK32(triples(&rom_t, 4));
  CHECK32(longs(&ram_l, 5));
  CHECK32(longs(&rom_l, 6));
  CHECK16(floats(&ram_f, 7));
  CHECK16(floats(&rom_f, 8));
  CHECK16(records3(&ram_r3, 9));
  CHECK16(records3(&rom_r3, 10));
  CHECK8(records8(&ram_r8, 11));
  CHECK8(records8(&rom_r8, 12));
  CHECK16(stepped(ram_ws));
  CHECK16(stepped(rom_ws));
  CHECK32(indexed(ram_ls, 1, 0));
  CHECK32(indexed(rom_ls, 0, 2));
  CHECK8(k);
  CHECK32(acc);

  *g_151;
  l_525 = ((*g_151) != ((*l_523) = &other[1]));
  CHECK8(l_524 == &other[1]);
  CHECK32(**g_151);

  l_216 |= ((*g_453), l_521);
  CHECK32(l_216);
  CHECK16(g_453->b);
  done();
}
