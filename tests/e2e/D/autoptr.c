/* Pointers to autos and parameters when the compiled stack lies in access
 * RAM: 1-byte access pointers. Reads, stores and compound assignments
 * through them reach bytes, words, longs, a local array and a local
 * structure, in the function itself and in callees given &auto; variable
 * argument lists walked by a callee and holding records; const parameters
 * whose address is taken. */
#include "e2e.h"
#ifdef E2E_TARGET
typedef void *va_list;
extern void *__va_start(void);
extern void *__va_arg(...);
#define va_start(ap, parmn) ((ap) = __va_start())
#define va_arg(ap, type) (*(type *)__va_arg(*(type **)&(ap)))
#define va_end(ap)
typedef i16 vint;
#else
#include <stdarg.h>
typedef int vint;   /* an i16 argument arrives as int on the host */
#endif

struct rec {
  u8 tag;
  u16 count;
  u32 total;
};

static void swap(u8 *a, u8 *b)
{
  u8 t = *a;
  *a = *b;
  *b = t;
}

static void fill(u8 *p, u8 n, u8 v)
{
  while (n--) *p++ = v++;
}

static void addw(u16 *w, u16 d)
{
  *w += d;
  *w ^= 0x0F0F;
}

static void addl(u32 *l, u32 d)
{
  *l += d;
  *l |= 0x80000001ul;
}

static void touch(struct rec *r, u8 k)
{
  r->tag = k;
  r->count += 300;
  r->total -= r->count;
}

static u8 sum(const u8 *p, u8 n)
{
  u8 s = 0;
  while (n--) s += *p++;
  return s;
}

/* A const parameter whose address is taken: the caller stores its
   arguments into the parameter block in RAM, const or not. */
static i16 via_const(const i16 x, const u8 y) {
  const i16 *p = &x;
  const u8 *q = &y;
  return I16(*p + *q);
}

/* A variable argument list walked in a callee given the list, and records
   read from one: the list pointer (1 byte here) steps through its own
   address, *(T **)&ap, whose cast takes the list pointer's class. */
struct pair {
  u8 a;
  i16 b;
};
static i16 vsum_list(u8 n, va_list ap) {
  i16 s = 0;
  while (n--) s += va_arg(ap, vint);
  return s;
}
static i16 vsum(u8 n, ...) {
  va_list ap;
  i16 s;
  va_start(ap, n);
  s = vsum_list(n, ap);
  va_end(ap);
  return s;
}
static i16 vpairs(u8 n, ...) {
  va_list ap;
  struct pair p;
  i16 s = 0;
  va_start(ap, n);
  while (n--) {
    p = va_arg(ap, struct pair);
    s += p.a * p.b;
  }
  va_end(ap);
  return s;
}

void main(void)
{
  u8 x = 1, y = 2;
  u8 *p = &x;
  u8 buf[6];
  u16 w = 0x1234;
  u16 *pw = &w;
  u32 l = 0x01020304ul;
  u32 *pl = &l;
  struct rec r;
  struct rec *pr = &r;

  *p = 5;
  CHECK8(x);
  *p += 3;
  *p <<= 1;
  CHECK8(*p);
  swap(&x, &y);
  CHECK8(x);
  CHECK8(y);
  p = &y;
  *p -= 7;
  CHECK8(y);

  fill(buf, 6, 0x40);
  CHECK8(buf[0]);
  CHECK8(buf[5]);
  p = buf + 2;
  *p = 0x99;
  p[1] |= 0x0F;
  CHECK8(buf[2]);
  CHECK8(buf[3]);
  CHECK8(sum(buf, 6));

  *pw = 0xBEEF;
  *pw += 0x0102;
  CHECK16(w);
  addw(&w, 0x1111);
  CHECK16(*pw);

  *pl = 0x11223344ul;
  *pl -= 0x00010002ul;
  CHECK32(l);
  addl(&l, 0x01000000ul);
  CHECK32(*pl);

  pr->tag = 7;
  pr->count = 1000;
  pr->total = 100000ul;
  touch(&r, 9);
  CHECK8(r.tag);
  CHECK16(r.count);
  CHECK32(pr->total);
  {
    struct pair x, y;
    x.a = 3;
    x.b = -7;
    y.a = 10;
    y.b = 1000;
    CHECK16(vsum(3, 100, -20, 7));
    CHECK16(vsum(1, 32000));
    CHECK16(vpairs(2, x, y));
  }
  CHECK16(via_const(0, 0));
  CHECK16(via_const(-5, 200));
  done();
}
