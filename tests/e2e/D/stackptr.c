/* Pointers to autos and parameters when the compiled stack lies in banked
 * RAM (a local array larger than access RAM puts it there): they reach the
 * whole address, through callees, and a variable argument list walks the
 * caller's parameter block. */
#include "e2e.h"
#ifdef E2E_TARGET
typedef void *va_list;
extern void *__va_start(void);
extern void *__va_arg(...);
#define va_start(ap, parmn) ((ap) = __va_start())
#define va_arg(ap, type) (*(type *)__va_arg(*(type **)&(ap)))
#define va_end(ap)
#else
#include <stdarg.h>
#endif

static void fill(u8 *p, u8 n, u8 v)
{
  while (n--) *p++ = v++;
}

static void bump(i16 *x)
{
  *x += 1000;
}

static i16 addall(u8 n, ...)
{
  va_list ap;
  i16 s = 0;
  va_start(ap, n);
  while (n--) s += va_arg(ap, int);
  va_end(ap);
  return s;
}

static u8 via(u8 a, u8 b)
{
  u8 *p = &a;
  *p += b;
  p = &b;
  *p ^= 0x5A;
  return (u8)(a + b);
}

void main(void)
{
  u8 local[140];
  i16 v = 5;
  u8 *q;
  fill(local, 140, 3);
  CHECK8(local[0]);
  CHECK8(local[57]);
  CHECK8(local[139]);
  q = &local[130];
  *q = 0xEE;
  q[3] = 0x11;
  CHECK8(local[130]);
  CHECK8(local[133]);
  CHECK8(local[134]);
  bump(&v);
  CHECK16(v);
  CHECK16(addall(3, 1000, -7, 300));
  CHECK16(addall(1, -32000));
  CHECK8(via(17, 40));
  done();
}
