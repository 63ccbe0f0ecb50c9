/* 32-bit arithmetic at its edges: sums and differences with carries through
 * every byte, logic, negation, complements, products, quotients and
 * remainders of both signs (by zero too), widening and narrowing. */
#include "e2e.h"

u32 ua = 0xFFFFFFFF, ub = 1, uc = 0x12345678, ud = 0x00FF00FF;
i32 sa = 0x7FFFFFFF, sb = -1, sc = -123456789, sd = 1000;
u16 w = 0xFEDC;
i16 sw = -2;
u8 byte = 0xAB;
i8 sbyte = -100;

void main(void)
{
  u32 t;
  i32 s;
  t = ua + ub;
  CHECK32(t);
  CHECK32(U32(uc + ud));
  CHECK32(U32(uc - ud));
  CHECK32(U32(ub - ua));
  CHECK32(U32(uc & ud));
  CHECK32(U32(uc | ud));
  CHECK32(U32(uc ^ ud));
  CHECK32(U32(~uc));
  CHECK32(U32(uc + 0x01010101));
  CHECK32(U32(0x80000000 - uc));
  s = -sc;
  CHECK32(s);
  CHECK32(I32(sa + sb));
  t = uc;
  t += ud;
  CHECK32(t);
  t -= 0x10000;
  CHECK32(t);
  t ^= uc;
  CHECK32(t);
  /* widening */
  t = w;
  CHECK32(t);
  s = sw;
  CHECK32(s);
  t = byte;
  CHECK32(t);
  s = sbyte;
  CHECK32(s);
  s = I32(sw) + sc;
  CHECK32(s);
  /* narrowing */
  w = U16(uc);
  CHECK16(w);
  byte = U8(uc >> 8);
  CHECK8(byte);
  sw = I16(sc);
  CHECK16(sw);
  /* products, quotients, remainders */
  CHECK32(U32(uc * ud));
  CHECK32(I32(sc * sd));
  CHECK32(U32(uc / ud));
  CHECK32(U32(uc % ud));
  CHECK32(I32(sc / sd));
  CHECK32(I32(sc % sd));
  CHECK32(I32(sc / -sd));
  CHECK32(U32(ua / ub));
  CHECK32(U32(ua / 0x10000));
  CHECK32(I32(sa / sb));
  /* by zero: all ones, and the dividend (the host does not define it) */
#ifdef E2E_TARGET
  CHECK32(U32(uc / (ub - 1)));
  CHECK32(U32(uc % (ub - 1)));
  CHECK32(I32(sc / (sd - 1000)));
  CHECK32(I32(sc % (sd - 1000)));
#else
  CHECK32(0xFFFFFFFF);
  CHECK32(uc);
  CHECK32(0xFFFFFFFF);
  CHECK32(sc);
#endif
  done();
}
