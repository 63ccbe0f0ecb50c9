/* Results written into a function's parameter block, which holds its
 * parameters too: the result at ?f+0 overlaps parameters after the first
 * (return y + x with x a word and y a long at +2), and routine results
 * (a * b - c) are stored over the parameters they are computed from. */
#include "e2e.h"

u32 la = 70000, lb = 3, lc = 5;
u16 wa = 300, wb = 7, wc = 11;

u32 add_wl(u16 x, u32 y) { return y + x; }
u32 sub_wl(u16 x, u32 y) { return y - x; }
u32 xor_bl(u8 x, u32 y) { return y ^ x; }
u16 add_bw(u8 x, u16 y) { return y + x; }
u32 mac_l(u16 x, u32 a, u32 b, u32 c) { return a * b - c + x; }
u32 div_l(u16 x, u32 a, u32 b) { return a / b - x; }
u16 mac_w(u8 x, u16 a, u16 b, u16 c) { return a * b - c + x; }
u16 div_w(u16 x, u16 a, u16 b) { return a % b + x; }
u32 shr_wl(u16 x, u32 y) { return (y >> 8) + x; }
u24 add_wt(u16 x, u24 y) { return y + x; }

void main(void)
{
  u32 c = 9;
  CHECK32(add_wl(wa, la));
  CHECK32(sub_wl(wa, la));
  CHECK32(xor_bl(7, la));
  CHECK16(add_bw(3, wa));
  CHECK32(add_wl(wa, la * lb - lc));
  CHECK32(add_wl(wa, la / lb - lc));
  CHECK32(mac_l(wb, la, lb, lc));
  CHECK32(div_l(wb, la, lb));
  CHECK16(mac_w(3, wa, wb, wc));
  CHECK16(div_w(wb, wa, wc));
  CHECK32(shr_wl(wa, la));
  CHECK24(add_wt(wa, U24(la)));
  c = la * lb - c;
  CHECK32(c);
  wc = wa * wb - wc;
  CHECK16(wc);
  done();
}
