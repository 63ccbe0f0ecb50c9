/* Compound assignments into targets with an effect: /=, %= and *= at every
 * width through a pointer that steps on and through an index a call gives;
 * the target is evaluated once (the pointer steps once, the call runs once),
 * and a volatile target is read once and written once. */
#include "e2e.h"

u8 ba[4] = {200, 100, 50, 25};
i8 ca[2] = {-100, 77};
u16 wa[5] = {40000u, 1000, 333, 7, 65535u};
i16 sa[4] = {-30000, 1234, -5, 32767};
u24 ta[4] = {0x123456, 0x777, 5, 0xFFFFFF};
i24 ua[2] = {-1000000, 999};
u32 la[4] = {0x12345678, 100000, 7, 0xFFFFFFFF};
i32 ma[2] = {-2000000000, 12345};
u8 k, calls;
volatile u8 vb = 77;
volatile u16 vw = 1000;
volatile u24 vt = 0x10000;
volatile u32 vl = 100000;

u8 idx(void)
{
  calls++;
  return k++;
}

void main(void)
{
  u8 *bp = ba;
  i8 *cp = ca;
  u16 *wp = wa;
  i16 *sp = sa;
  u24 *tp = ta;
  i24 *up = ua;
  u32 *lp = la;
  i32 *mp = ma;
  u8 d = 7;
  volatile u32 *vp = &la[3];
  *bp++ /= 3;
  *bp++ %= d;
  *bp++ *= 5;
  *cp++ /= -7;
  *cp++ %= 10;
  *wp++ /= 3;
  *wp++ %= 7;
  *wp++ *= 201;
  *sp++ /= -7;
  *sp++ %= 100;
  *tp++ *= 3;
  *tp++ /= 3;
  *tp++ %= 3;
  *up++ /= 7;
  *up++ %= -10;
  *lp++ /= 3;
  *lp++ %= 7;
  *lp++ *= 0x10001;
  *mp++ /= -3;
  *mp++ %= 1000;
  k = 0;
  ba[idx()] /= 3;
  wa[idx()] %= 13;
  sa[idx()] *= -3;
  ta[idx()] *= 7;
  k = 0;
  la[idx()] /= 0x101;
  *vp /= 5;
  *vp %= 1000;
  vb *= 3;
  vb /= 7;
  vw /= 3;
  vw *= 5;
  vt *= 3;
  vt %= 1000;
  vl %= 7;
  CHECK8(ba[0]); CHECK8(ba[1]); CHECK8(ba[2]); CHECK8(ba[3]);
  CHECK8(ca[0]); CHECK8(ca[1]);
  CHECK16(wa[0]); CHECK16(wa[1]); CHECK16(wa[2]); CHECK16(wa[3]); CHECK16(wa[4]);
  CHECK16(sa[0]); CHECK16(sa[1]); CHECK16(sa[2]); CHECK16(sa[3]);
  CHECK24(ta[0]); CHECK24(ta[1]); CHECK24(ta[2]); CHECK24(ta[3]);
  CHECK24(ua[0]); CHECK24(ua[1]);
  CHECK32(la[0]); CHECK32(la[1]); CHECK32(la[2]); CHECK32(la[3]);
  CHECK32(ma[0]); CHECK32(ma[1]);
  CHECK8(k); CHECK8(calls);
  CHECK8(vb); CHECK16(vw); CHECK24(vt); CHECK32(vl);
  CHECK8(U8(bp - ba)); CHECK8(U8(cp - ca)); CHECK8(U8(wp - wa)); CHECK8(U8(sp - sa));
  CHECK8(U8(tp - ta)); CHECK8(U8(up - ua)); CHECK8(U8(lp - la)); CHECK8(U8(mp - ma));
  done();
}
