/* Statements with two and three run-time routine results: products,
 * quotients and remainders at 8, 16, 24 and 32 bits, the first results kept
 * while the later routines run. */
#include "e2e.h"

u8 ba = 200, bb = 7, bc = 91, bd = 5;
i8 sa = -100, sb = 7;
u16 wa = 40000u, wb = 7, wc = 1234, wd = 33;
i16 va = -30000, vb = 77, vc = 3001, vd = -13;
u24 ta = 0x123456, tb = 0x77, tc = 0xABCDEF, td = 0x101;
i24 ua = -1000000, ub = 333;
u32 la = 0x12345678, lb = 0x10001, lc = 0xFEDCBA98, ld = 0x3FF;
i32 ma = -2000000000, mb = 12345;

void main(void)
{
  u16 w;
  u32 l;
  /* bytes */
  CHECK8(U8(ba / bb + bc / bd));
  CHECK8(U8(ba % bb * (bc % bd)));
  CHECK8(I8(sa / sb - bc / bd));
  CHECK8(U8(ba / bb + bc / bd + ba % bd));
  /* words */
  w = wa / wb + wc / wd;
  CHECK16(w);
  CHECK16(U16(wa % wb + wc % wd));
  CHECK16(I16(va / vb - vc / vd));
  CHECK16(I16(va % vb * (vc % vd)));
  CHECK16(U16(wa * wb + wc * wd));
  CHECK16(U16(wa / wb + wc * wd + va % vd));
  CHECK16(U16(wa / wb - wc / wd - wa % wd));
  /* 24 bits */
  CHECK24(U24(ta * tb + tc * td));
  CHECK24(U24(tc / tb + ta / td));
  CHECK24(I24(ua / ub - ua % ub));
  CHECK24(U24(ta * tb + tc / tb + ta % td));
  /* 32 bits */
  l = la * lb + lc * ld;
  CHECK32(l);
  CHECK32(U32(la / lb + lc / ld));
  CHECK32(I32(ma / mb - ma % mb));
  CHECK32(U32(la * lb - lc % ld + la / ld));
  CHECK32(U32((la * lb) ^ (lc * ld) ^ (la * ld)));
  /* mixed widths in one statement */
  CHECK32(U32(la / lb + U32(wa / wb) + U32(ba / bb)));
  done();
}
