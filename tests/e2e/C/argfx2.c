/* More shapes of effects inside call arguments (see argfx.c): elements and
 * members stepped through indexes and pointers, words and longs, compound
 * assignments, comma, && and ?: operands among the arguments. */
#include "e2e.h"
struct rec { u8 n; u16 w; u32 l; } rr, *rp = &rr;
u8 arr[5] = {1, 2, 3, 4, 5};
u16 warr[3] = {100, 200, 300};
u32 lg = 70000;
u8 id(u8 c) { return c; }
u16 idw(u16 c) { return c; }
u32 idl(u32 c) { return c; }
u8 two(u8 a, u8 b) { return a * 4 + b; }
void out(u8 c) { CHECK8(c); }
void outw(u16 c) { CHECK16(c); }
void outl(u32 c) { CHECK32(c); }
void main(void) {
  u8 i = 0, j = 1, *p = arr;
  u16 *wp = warr;
  u32 v;
  rr.n = 7; rr.w = 1000; rr.l = 123456;
  out(id(arr[i++]++)); CHECK8(i); CHECK8(arr[0]);
  out(id(*p++ += 2)); CHECK8(arr[0]); CHECK8(*p);
  out(id(rp->n++)); CHECK8(rr.n);
  outw(idw(rp->w--)); CHECK16(rr.w);
  v = idl(rp->l++); CHECK32(v); CHECK32(rr.l);
  outl(idl(lg--)); CHECK32(lg);
  outw(idw(*wp++)); outw(*wp);
  outw(idw((*wp)--)); outw(*wp);
  out(two(id(j++), id(i++))); CHECK8(i); CHECK8(j);
  out(id(i ? arr[j++] : arr[j--])); CHECK8(j);
  out(id((i++, j++))); CHECK8(i); CHECK8(j);
  out(id(id(i) + id(j++))); CHECK8(j);
  out(two(i++ ? 1 : 2, 3)); CHECK8(i);
  out(id(j++ && i++)); CHECK8(i); CHECK8(j);
  out(id(--j)); CHECK8(j);
  done();
}
