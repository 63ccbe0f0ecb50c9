/* Shifts by a count through pointers (*p <<= n, *p >>= n) of words, 24- and
   32-bit values, signed and unsigned, with counts from 0 to past the width,
   and through a pointer that steps (*p++ <<= n). */
#include "e2e.h"

u32 ul[3] = { 1ul, 0x80000001ul, 0x12345678ul };
i32 sl[2] = { -1000000l, 0x40000000l };
u24 ut[2];
i24 st[2];
u16 uw[2] = { 0x8001u, 3u };
i16 sw[2] = { -300, 300 };

static void shl32(u32 *p, u8 n) { *p <<= n; }
static void shr32(u32 *p, u8 n) { *p >>= n; }
static void sar32(i32 *p, i16 n) { *p >>= n; }
static void shl24(u24 *p, u8 n) { *p <<= n; }
static void sar24(i24 *p, u8 n) { *p >>= n; }
static void shl16(u16 *p, u8 n) { *p <<= n; }
static void sar16(i16 *p, u8 n) { *p >>= n; }
static void step_all(u32 *p, u8 n) {
  u8 k;
  for (k = 0; k < 3; k++) *p++ <<= n;
}

void main(void) {
  u8 n;
  u32 a;
  i32 b;
  u16 w;
  i16 v;
  ut[0] = U24(0x123456ul);
  st[0] = I24(-77777l);
  for (n = 0; n < 33; n += 5) {
    a = ul[2];
    shl32(&a, n);
    CHECK32(a);
    a = ul[1];
    shr32(&a, n);
    CHECK32(a);
    b = sl[0];
    sar32(&b, n);
    CHECK32(b);
  }
  for (n = 1; n < 24; n += 7) {
    ut[1] = ut[0];
    shl24(&ut[1], n);
    CHECK24(ut[1]);
    st[1] = st[0];
    sar24(&st[1], n);
    CHECK24(st[1]);
  }
  for (n = 0; n < 16; n += 3) {
    w = uw[0];
    shl16(&w, n);
    CHECK16(w);
    v = sw[0];
    sar16(&v, n);
    CHECK16(v);
  }
  step_all(ul, 3);
  CHECK32(ul[0]);
  CHECK32(ul[1]);
  CHECK32(ul[2]);
  done();
}
