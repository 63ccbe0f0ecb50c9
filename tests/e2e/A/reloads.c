/* What wreg and the memory temporaries hold between statements: a value
 * that a call, a store through a pointer, a loop's back edge or a label
 * changes must be read again; a byte worked on in place must end with the
 * same value as through a temporary. */
#include "e2e.h"

u8 g;
u8 buf[4];

u8 bump(u8 v)
{
  g = U8(g + v);
  return U8(v + 1);
}

/* The callee changes g after the caller loaded it into wreg. */
u8 after_call(u8 x)
{
  u8 a, b;
  g = x;
  a = g;
  b = bump(3);
  return U8(a + g + b);
}

/* A store through a pointer that reaches the variable wreg copied. */
u8 through_pointer(u8 *p, u8 v)
{
  u8 t;
  buf[0] = v;
  t = buf[0];
  *p = U8(v + 5);
  return U8(t + buf[0]);
}

/* A constant loaded before a loop is not in wreg on the back edge. */
u16 loop_constant(u8 n)
{
  u16 s = 7;
  u8 i;
  for (i = 0; i < n; i++) {
    s = U16(s + 7);
    if (s & 1)
      s = U16(s ^ 0x55);
  }
  return s;
}

/* A copy shifted and combined before it is stored back, in both arms. */
u8 in_place(u8 c, u8 k)
{
  u8 i;
  for (i = 0; i < k; i++) {
    if (c & 0x80)
      c = U8((c << 1) ^ 0x1D);
    else
      c = U8(c << 1);
  }
  return c;
}

/* A value counted down to zero and past it. */
u8 count_down(u8 n)
{
  u8 steps = 0;
  while (n-- != 0)
    steps = U8(steps + 2);
  return U8(steps + n);
}

void main(void)
{
  g = 0;
  CHECK8(after_call(10));
  CHECK8(g);
  CHECK8(through_pointer(&buf[0], 9));
  CHECK8(through_pointer(&buf[1], 9));
  CHECK16(loop_constant(0));
  CHECK16(loop_constant(5));
  CHECK16(loop_constant(40));
  CHECK8(in_place(0x01, 8));
  CHECK8(in_place(0xC3, 5));
  CHECK8(in_place(0x80, 1));
  CHECK8(count_down(0));
  CHECK8(count_down(7));
  done();
}
