/* Fibonacci numbers: iterative in words, recursive in bytes, and a table
 * filled in a loop. */
#include "e2e.h"

u16 table[25];

u16 fib_iter(u8 n)
{
  u16 a = 0, b = 1, t;
  while (n-- != 0) {
    t = U16(a + b);
    a = b;
    b = t;
  }
  return a;
}

u8 fib_rec(u8 n)
{
  if (n < 2)
    return n;
  return U8(fib_rec(U8(n - 1)) + fib_rec(U8(n - 2)));
}

void main(void)
{
  u8 i;
  table[0] = 0;
  table[1] = 1;
  for (i = 2; i < 25; i++)
    table[i] = U16(table[i - 1] + table[i - 2]);
  CHECK16(fib_iter(0));
  CHECK16(fib_iter(1));
  CHECK16(fib_iter(10));
  CHECK16(fib_iter(24));
  CHECK16(fib_iter(30));
  CHECK16(table[24]);
  CHECK16(table[13]);
  CHECK16(fib_iter(24) == table[24]);
  done();
}
