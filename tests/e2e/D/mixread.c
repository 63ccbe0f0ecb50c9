/* Values read for their effect alone through pointers that may reach RAM
 * or program memory (csmith seed 1: `(***g_493) ^= 0` of a volatile long,
 * the middle pointer a const volatile one in program memory): a volatile
 * word, 24-bit or long value, a record's member and an element read as a
 * statement of their own, the left of a comma, through one, two and three
 * pointers; a volatile record read whole (through a RAM pointer too); each pointer given RAM on one call and program memory on the
 * other, the values read back and live autos kept across the reads; also
 * in parts that run on a condition, arguments and loop heads. */
#include "e2e.h"

struct rec { i8 a; i32 b; i16 c; };

volatile i32 g = 0x12345678L;
const volatile i32 cg = -70000L;
volatile i16 gw = -300;
const volatile i16 cgw = 0x7FFE;
volatile u24 g24 = U24(0xABCDEF);
const volatile u24 cg24 = U24(0x010203);
volatile struct rec gs = { 1, 100000L, -2 };
const volatile struct rec cgs = { -3, -5L, 0x1234 };
volatile i16 ga[3] = { 10, 20, 30 };
const volatile i16 cga[3] = { -40, 50, -60 };

volatile i32 *p;
volatile i16 *pw;
volatile u24 *p24;
volatile struct rec *ps;
volatile i16 *pa;
volatile i32 *ram_ptr[2] = { &g, &g };
volatile i32 **const volatile rom_pp = &ram_ptr[1];
volatile i32 **const volatile *ppp;
volatile i32 **ram_pp = &ram_ptr[0];
volatile i32 *arr[2];
volatile struct rec *prs = &gs;
u8 r;

static void aim(u8 k)
{
  p = k ? &g : (volatile i32 *)&cg;
  pw = k ? &gw : (volatile i16 *)&cgw;
  p24 = k ? &g24 : (volatile u24 *)&cg24;
  ps = k ? &gs : (volatile struct rec *)&cgs;
  pa = k ? ga : (volatile i16 *)cga;
  ppp = k ? (volatile i32 **const volatile *)&ram_pp : &rom_pp;
  arr[0] = p;
  arr[1] = k ? (volatile i32 *)&cg : &g;
}

static void reads(u8 i, volatile i32 *q)
{
  i32 live = 0x0F0E0D0CL;
  i16 lw = 0x5A5A;
  volatile i32 *l = i == 2 ? q : p;
  *p;
  *pw;
  *p24;
  ps->b;
  ps->c;
  pa[i];
  ***ppp;
  **ppp;
  *ppp;
  *ps;
  *prs;
  *arr[i & 1];
  *l;
  r = (u8)(*p, 3);
  r += (u8)(ps->b, pa[i], 4);
  CHECK32(live);
  CHECK16(lw);
  CHECK32(*p);
  CHECK16(*pw);
  CHECK24(*p24);
  CHECK32(ps->b);
  CHECK16(ps->c);
  CHECK8(ps->a);
  CHECK16(pa[i]);
  CHECK32(***ppp);
  CHECK32(*arr[i & 1]);
  CHECK32(*l);
  CHECK8(r);
}

/* A compound assignment that changes nothing, through pointers that reach
 * RAM here (their class reaches program memory too). */
static void same(u8 i)
{
  i32 live = -2L;
  ***ppp ^= 0;
  *p |= 0;
  pa[i] += 0;
  ps->b -= 0;
  CHECK32(live);
  CHECK32(***ppp);
  CHECK32(*p);
  CHECK16(pa[i]);
  CHECK32(ps->b);
}

static u8 id8(u8 x) { return x; }

/* The reads in parts that run on a condition, in an argument, in loop
 * heads and cast to void. */
static void contexts(u8 k)
{
  u8 n = 0;
  n = k ? (u8)(*p, 1) : (u8)(*pw, 2);
  n += id8((u8)(*p24, 3));
  if ((*pw, k)) n += 4;
  while ((*ps, k--)) n++;
  n += k && (*p, 1);
  for (*p; k < 3; *pw, k++) n += 8;
  (void)*p;
  (void)*ps;
  k ? *p : *pw;
  CHECK8(n);
  CHECK8(k);
}

void main(void)
{
  aim(1);
  reads(1, &g);
  same(2);
  aim(0);
  reads(2, (volatile i32 *)&cg);
  contexts(2);
  aim(1);
  reads(0, &g);
  contexts(0);
  done();
}
