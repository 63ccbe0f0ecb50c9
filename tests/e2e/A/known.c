/* Variables holding known constants from block to block: a constant set
 * before a branch and read after it, set on both arms alike or on one arm
 * only, set before a loop that never writes it or that changes it,
 * compound assignments chained from a known value, a value written only
 * sometimes (the right side of && and ?:), a known selector of a switch,
 * a condition that becomes constant, a known value passed to a call and
 * one the loop's back edge changes. */
#include "e2e.h"

u8 calls;

u8 twice(u8 v)
{
  calls++;
  return U8(v + v);
}

u8 arms(u8 c)
{
  u8 k, m;
  k = 9;
  m = 4;
  if (c > 3)
    m = 4;          /* the same value on both paths */
  else
    k = 11;         /* another value on one path */
  CHECK8(k);
  CHECK8(m);
  return U8(k + m);
}

u16 invariant(u8 n)
{
  u16 step, sum;
  u8 i;
  step = 300;
  sum = 0;
  for (i = 0; i < n; i++)
    sum = U16(sum + step);   /* step is never written in the loop */
  return sum;
}

u16 changing(u8 n)
{
  u16 v;
  u8 i;
  v = 5;
  for (i = 0; i < n; i++) {
    CHECK16(v);              /* 5 the first time only */
    v = U16(v * 3);
  }
  return v;
}

i16 chain(u8 c)
{
  i16 x;
  x = -7;
  x += 100;
  x <<= 2;
  if (c)
    x -= 1;
  x ^= 0x55;
  x |= 0x100;
  return x;
}

u8 sometimes(u8 a, u8 b)
{
  u8 t, u;
  t = 1;
  u = 2;
  if (a && (t = b) != 0)
    CHECK8(t);
  u = U8(a ? (u = 7) : u);
  CHECK8(t);
  return U8(t + u);
}

u8 selector(u8 c)
{
  u8 s, r;
  s = 2;
  if (c)
    r = 1;
  else
    r = 3;
  switch (s) {
  case 1: r = U8(r + 10); break;
  case 2: r = U8(r + 20); break;
  default: r = U8(r + 30); break;
  }
  return r;
}

u8 constant_test(u8 c)
{
  u8 f, r;
  f = 0;
  r = c;
  if (c == 3)
    r = U8(r + 1);
  if (f)                     /* never */
    r = 99;
  if (f == 0)                /* always */
    r = U8(r + 2);
  return r;
}

u8 across_call(void)
{
  u8 v, w;
  v = 21;
  w = twice(v);
  if (w > 40)
    v = U8(v + w);
  return twice(v);
}

u8 counted(void)
{
  u8 n, i, s;
  n = 6;
  s = 0;
  i = 0;
  while (i != n) {
    s = U8(s + i);
    i++;
  }
  return U8(s + i + n);
}

void main(void)
{
  u8 j, r8;
  u16 r16;
  r8 = arms(5);
  CHECK8(r8);
  r8 = arms(1);
  CHECK8(r8);
  CHECK16(invariant(0));
  CHECK16(invariant(7));
  CHECK16(invariant(250));
  r16 = changing(0);
  CHECK16(r16);
  r16 = changing(4);
  CHECK16(r16);
  CHECK16(chain(0));
  CHECK16(chain(1));
  r8 = sometimes(0, 9);
  CHECK8(r8);
  r8 = sometimes(1, 0);
  CHECK8(r8);
  r8 = sometimes(1, 8);
  CHECK8(r8);
  CHECK8(selector(0));
  CHECK8(selector(1));
  for (j = 2; j < 5; j++)
    CHECK8(constant_test(j));
  CHECK8(across_call());
  CHECK8(calls);
  CHECK8(counted());
  done();
}
