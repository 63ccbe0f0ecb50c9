/* Comparisons nested deeper than eight levels, each an operand of the next
 * (csmith seed 8223: (((((l_832 = (void*)0) != (void*)0) != 0) !=
 * 4294967295U) < 0x9FB5) ... inside a call's argument): every operand that
 * is more than a variable or a constant is computed into a temporary first,
 * one level at a time, down to a store into a pointer that is only ever
 * null, a call, a volatile read or a word, byte or long read at the bottom;
 * as a value stored, inside a call's argument and in a branch. */
#include "e2e.h"

i32 *gp;
i32 *np;   /* only ever null */
i32 gl = 0x10000l;
i16 gw = -3;
u8 gb = 200;
volatile i16 vw = 9;

static i16 id(i16 a) { return a; }
static i32 sub32(i32 a, i32 b) { return a - b; }

static void null_chains(i16 a, i16 b, i16 c, i16 d, i16 e, u8 u, i32 q)
{
  i16 r;
  r = ((((((((((np = 0) != 0) != c) < d) == e) > a) != b) <= c) == d) < e) != a;
  CHECK16(r);
  r = id(((((((((((((np = 0) != 0) != c) < d) == e) > a) != b) <= c) == d) < e) != a) < u));
  CHECK16(r);
  r = (((((((((((((((np = 0) != 0) != c) < d) == e) > a) != b) <= c) == d) < e) != a) < b) == c) >= d) != e);
  CHECK16(r);
  r = (i16)sub32(1, (((((((((((np = 0) != 0) != 0) != 0x7FFFFFFFl) < 0x9FB5) > 0) != b) == 0) < q) <= 2) == a));
  CHECK16(r);
  if (((((((((((np = 0) != 0) != c) < d) == e) > a) != b) <= c) == d) < e) != a)
    CHECK8(1);
  else
    CHECK8(2);
}

static void own_target(i16 a, i16 b, i16 c, i16 d, i16 e, u8 u)
{
  i16 l;
  l = a;
  l = ((((np = 0) != 0 != 5) < 5 <= 0 < 0 == 0) < l == l) <= 0;
  CHECK16(l);
  l = b;
  l = ((((((np = 0) != 0 != c) < d <= e < a == b) < l == l) <= c) != d) == (u > 3);
  CHECK16(l);
  CHECK8(np == 0);
}

static void other_bottoms(i16 a, i16 b, i16 c, i16 d, i16 e, u8 u, i32 q)
{
  i16 r;
  r = ((((((((((gp = &gl) != 0) == 1) < u) > 0) != a) == (b > 0)) <= 1) >= 0) < c) != d;
  CHECK16(r);
  r = (((((((((id(a) < 3) != b) == c) > d) <= u) != e) < 2) == (gw < 0)) > a) <= b;
  CHECK16(r);
  r = ((((((((((gl < q) != a) != b) == c) < d) > e) == (u > 10)) <= a) != b) == c) < d;
  CHECK16(r);
  r = (((((((((vw == 9) != a) != (gb != u)) < b) > c) <= d) >= e) != a) == b) != c;
  CHECK16(r);
}

static void chains(i16 a, i16 b, i16 c, i16 d, i16 e, u8 u, i32 q)
{
  null_chains(a, b, c, d, e, u, q);
  own_target(a, b, c, d, e, u);
  other_bottoms(a, b, c, d, e, u, q);
}

void main(void)
{
  chains(1, 2, 3, 4, 5, 7, 0x20000l);
  chains(-4, 0, 1, 1, 0, 200, -1l);
  gw = 3;
  vw = 0;
  chains(0, -1, 0, 2, 1, 0, 0x10000l);
  chains(1, 1, 1, 0, 0, 1, 1l);
  done();
}
