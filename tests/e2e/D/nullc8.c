/* Null in a 1-byte pointer to the small constants (the points-to analysis
 * finds it reaches only string literals and constant tables, or null)
 * widened every way a program widens it: passed to a function whose
 * pointer also reaches RAM (2 bytes, RAM or program memory) and tested
 * there with `== 0`, `!= (void *)0` and `if (q)`; stored into a global, a
 * member and an array element of the wider class; returned through one;
 * compared with a null and a RAM pointer of the wider class; converted to
 * an unsigned int, `(unsigned)p == 0`, `if ((unsigned)p)` and back to a
 * pointer, and to an unsigned long. Null is a constant 0 in some rows and
 * set at run time in others. The conversion to an unsigned int gave the
 * small-constant psect's start for null (the other widenings gave 0), so
 * `(unsigned)p == 0` failed for a null p. */
#include "e2e.h"

u8 ram[4] = {1, 2, 3, 4};
const char *gm;
struct R { u8 a; const char *m; } gr;
const char *arr[2];
u8 sel;

static u8 isnull(const char *q) { return q == 0; }
static u8 istrue(const char *q) { if (q) return 1; return 0; }
static u8 notnull(const char *q) { return q != (void *)0; }
static const char *pass(const char *q) { return q; }
/* These are only ever given small constants or null: 1-byte pointers. */
static u8 asuint(const char *q) { return (unsigned)q == 0; }
static u8 asuint_if(const char *q) { if ((unsigned)q) return 1; return 0; }
static u8 roundtrip(const char *q) { return (const char *)(unsigned)q == 0; }
static u8 aslong(const char *q) { return (unsigned long)q == 0; }
static u16 lowpart(const char *q) { return (unsigned)q & 0xFF00u; }

void main(void)
{
  const char *p = 0;
  const char *s = "hello";
  const char *t;
  u16 w;
  CHECK8(isnull(p));
  CHECK8(istrue(p));
  CHECK8(notnull(p));
  CHECK8(isnull(s));
  CHECK8(isnull((const char *)ram));
  CHECK8(istrue((const char *)ram));
  CHECK8(notnull((const char *)ram));
  t = sel ? s : 0;
  CHECK8(isnull(t));
  CHECK8(istrue(t));
  CHECK8(asuint(t));
  CHECK8(asuint(p));
  CHECK8(asuint(s + 1));
  CHECK8(asuint_if(t));
  CHECK8(asuint_if(s));
  CHECK8(roundtrip(t));
  CHECK8(roundtrip(s));
  CHECK8(aslong(t));
  CHECK8(aslong(s));
  CHECK8(lowpart(t) == 0);
  gm = t;
  CHECK8(gm == 0);
  gm = p;
  CHECK8(gm == 0);
  CHECK8(gm != 0);
  gr.m = t;
  CHECK8(gr.m == 0);
  arr[1] = t;
  CHECK8(arr[1] == 0);
  CHECK8(pass(t) == 0);
  CHECK8(pass(p) == 0);
  gm = (const char *)ram;
  CHECK8(gm == t);
  gm = 0;
  CHECK8(gm == t);
  w = (unsigned)t;
  CHECK8(w == 0);
  CHECK8((unsigned)t != 0);
  sel = 1;
  t = sel ? s : 0;
  CHECK8(asuint(t));
  CHECK8(asuint_if(t));
  w = (unsigned)t;
  CHECK8(w == 0);
  CHECK8(*t);
  done();
}
