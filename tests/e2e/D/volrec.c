/* Volatile records, unions and longs read for their effect alone: every byte
 * of the object is read once, in order (csmith seeds 7796, 8447, 8679, 8948,
 * 8954 and 8989 stopped with 712 on an element of a volatile array of
 * records picked by a computed index, the left of a comma). Elements by
 * constant and computed indexes of 1-D and 2-D arrays, members that are
 * records and arrays of them, unions, named records and longs; in RAM and
 * (const volatile) in program memory; through RAM pointers, 1-byte access
 * pointers, const pointers and pointers that may reach either; as a
 * statement, the left of a comma in a store, a condition and a call's
 * argument, and both arms of `?:`. An address within a volatile array, and
 * the array named alone, read nothing. The statements run between stores into
 * `mark`; volrec.sh checks in gpsim which bytes each one reads (RAM reads by
 * address, program memory by the bytes the table reads bring), and the
 * values here against the host build. Every byte of the objects in program
 * memory holds its own offset plus a base, so the bytes read name the
 * element. */
#include "e2e.h"

#ifndef E2E_TARGET
#define near
#endif

struct S { i16 a; i32 b; u16 c; };                   /* 8 bytes */
struct T { u8 k; struct S in; struct S arr[2]; };    /* 25 */
union U { u8 b[5]; i16 w; };                         /* 5 */

#define B(x) ((u8)((x) & 0xFF))
#define W(x) ((u16)(B(x) | (u16)B((x) + 1) << 8))
#define L(x) ((u32)W(x) | (u32)W((x) + 2) << 16)
#define SI(x) { (i16)W(x), (i32)L((x) + 2), (u16)W((x) + 6) }
#define UI(x) { { B(x), B((x) + 1), B((x) + 2), B((x) + 3), B((x) + 4) } }

volatile struct S g[4] = { { 1, 2, 3 }, { -4, 500000L, 6 }, { 7, -8, 9 }, { 10, 11, 12 } };
volatile struct S g2[3][2];
volatile struct S r = { 21, 22, 23 };
volatile struct T h = { 5, { 31, 32, 33 }, { { 34, 35, 36 }, { 37, 38, 39 } } };
volatile union U u[3];
volatile i32 vl = -123456L;
near volatile struct S ng[2];

const volatile struct S cg[4] = { SI(0x00), SI(0x08), SI(0x10), SI(0x18) };
const volatile struct S cg2[3][2] = { { SI(0x40), SI(0x48) }, { SI(0x50), SI(0x58) }, { SI(0x60), SI(0x68) } };
const volatile struct T ch = { B(0xA0), SI(0xA1), { SI(0xA9), SI(0xB1) } };
const volatile union U cu[3] = { UI(0xD0), UI(0xD5), UI(0xDA) };
const volatile i32 cl = (i32)L(0xE0);

volatile u8 vi = 2, vj = 1;
volatile u8 mark;
u8 i, j, c, x, unread;

u8 id8(u8 a) { return a; }

static void ram_ptr(volatile struct S *p, u8 k)
{
  p[k];
  *p;
}

static void near_ptr(volatile struct S *p, u8 k)
{
  p[k];
  x += (*p, k);
}

static void rom_ptr(const volatile struct S *p, u8 k)
{
  p[k];
  *p;
}

static void mixed_ptr(const volatile struct S *p, u8 k)
{
  p[k];
  x = (*p, x + 1);
}

void main(void)
{
  i = vi;
  j = vj;
  c = vi;
  mark = 1;
  /* RAM */
  g[2];
  g[i];
  x = (g[j], 5);
  g2[i][j];
  g2[1][0];
  r;
  h.in;
  h.arr[j];
  u[i];
  vl;
  unread = (&g2[0][1] == (void *)0);   /* names g2 and reads none of it (csmith seed 6079) */
  x += &h.arr[j] != 0;
  g2;
  if (g[3], c)
    x++;
  c ? g[i] : g[j];
  x += id8((g[0], c));
  ram_ptr(&g[1], 2);
  near_ptr(ng, 1);
  mixed_ptr(&g[0], 1);
  mark = 2;
  /* program memory */
  cg[2];
  cg[i];
  x += (cg[j], 3);
  cg2[i][j];
  cg2[1][0];
  ch.in;
  ch.arr[j];
  cu[i];
  cl;
  if (cg[3], c)
    x++;
  c ? cg[i] : cg[j];
  x += id8((cg[0], c));
  rom_ptr(&cg[1], 2);
  mixed_ptr(&cg[2], 1);
  mark = 3;
  CHECK8(x);
  CHECK16(g[i].a);
  CHECK32(g[j].b);
  CHECK16(h.arr[j].c);
  CHECK8(h.k);
  CHECK32(vl);
  CHECK16(cg[i].a);
  CHECK32(cg2[i][j].b);
  CHECK16(ch.arr[j].c);
  CHECK8(cu[i].b[4]);
  CHECK32(cl);
  done();
}
