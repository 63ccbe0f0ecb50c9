/* Side effects inside call arguments happen after the argument's value is
 * taken: post-increments and post-decrements of members, globals, autos and
 * objects reached through pointers, as arguments, inside nested calls and
 * inside ?:, and assignments among the arguments. */
#include "e2e.h"

struct buf { const u8 *base; u8 n; };
struct buf bar;
u8 ram[6] = {10, 20, 30, 40, 50, 60};
u8 g, gc;
u16 gw;
u8 *gp;
u8 *l24;
struct sb { char *base; u8 len; } sbar;
u8 g3 = 9;

u8 id(u8 c) { return c; }
u8 ugetc(const u8 *p) { return *p; }
void out(u8 c) { CHECK8(c); }
/* The weight on a exposes swapped arguments: add2(3, 9) is 18, add2(9, 3) is 30. */
u8 add2(u8 a, u8 b) { return a * 3 + b; }
u16 idw(u16 w) { return w; }
u8 same(const u8 *fmt, const u8 *v) {
  /* Only fmt's terminator ends the walk, so a longer v with the same prefix still gives 1. */
  while (*fmt)
    if (*fmt++ != id(*v++)) return 0;
  return 1;
}
u8 count(u8 *p) { gc++; return *p; }
u8 cgetc(char *p) { return *p; }

void main(void) {
  u8 a = 5, i;
  u8 *p = ram;
  u16 w = 1000, v;
  struct buf *bp = &bar;
  static const u8 abc[] = "abc";
  bar.base = abc;
  out(ugetc(bar.base++));
  CHECK8(*bar.base);
  out(ugetc(bp->base++));
  CHECK8(*bar.base);
  out(id(id(a++)));
  CHECK8(a);
  out(id(a--) + 1);
  CHECK8(a);
  g = 7;
  out(id(g++));
  CHECK8(g);
  out(add2(g++, 2));
  CHECK8(g);
  out(add2(3, g--));
  CHECK8(g);
  out(id(*p++));
  CHECK8(*p);
  out(id((*p)++));
  CHECK8(*p);
  out(id(++*p));
  out(id(p[1]++));
  CHECK8(p[1]);
  gp = ram + 3;
  out(id(*gp++));
  CHECK8(*gp);
  /* a is 5 here, so only g++ runs: 8 is passed on and g ends at 9. */
  out(id(a ? id(g++) : id(g--)));
  CHECK8(g);
  out(id(a = 9) + 1);
  CHECK8(a);
  /* The arguments change different objects, so their unspecified evaluation order cannot alter the
     result, 11 * 3 + 8 = 41. */
  out(add2(id(a += 2), id(g -= 1)));
  CHECK8(a); CHECK8(g);
  v = idw(w++);
  CHECK16(v);
  CHECK16(w);
  gw = 300;
  v = idw(gw--);
  CHECK16(v);
  CHECK16(gw);
  CHECK8(same((const u8 *)"xyz", (const u8 *)"xyz"));
  CHECK8(same((const u8 *)"xyz", (const u8 *)"xya"));
  /* l24 aliases g, so checks of g by name must see each store made through the pointer. */
  l24 = &g;
  g = 1;
  out(add2(id((*l24)++), 1));
  CHECK8(g);
  out(add2(2, id(id((*l24) = 4))));
  CHECK8(g);
  out(add2(id(id((*l24)--)), id(ram[0]--)));
  CHECK8(g); CHECK8(ram[0]);
  gc = 0;
  p = ram;
  /* ram now starts 9, 22, 31, 40; one call per pass takes gc to 3 and leaves p on the 40. */
  for (i = 0; i < 3; i++) out(count(p++));
  CHECK8(gc);
  CHECK8(*p);
  sbar.base = "abc";
  out(cgetc(sbar.base++));
  out(*sbar.base);
  out(id(add2(1, id(g3 = 4))));
  CHECK8(g3);
  /* gw enters as 299 and ends at 300. */
  v = idw(idw(gw++));
  CHECK16(v);
  CHECK16(gw);
  v = idw(w--);
  CHECK16(v);
  CHECK16(w);
  done();
}
