/* Shifts whose count is an expression (a mask, a difference, a sum, a
 * call's result, a narrowed long) at 8, 16, 24 and 32 bits, signed and
 * unsigned, as values and as compound assignments, for every count from 0
 * to the width less one. Each width's results are folded into two 32-bit
 * words. */
#include "e2e.h"

u8 uc = 0xB5;
i8 sc = -75;
u16 ui = 0xB5C3;
i16 si = -19005;
u24 ut = 0xB5C3D7;
i24 st = -0x4A3C29;
u32 ul = 0xB5C3D7E9;
i32 sl = -0x4A3C2817;
i16 small16 = 0x0123;
i24 small24 = 0x1234;
i32 small32 = 0x1234;

static u32 mix(u32 acc, u32 v) { return ((acc << 3) | (acc >> 29)) ^ v; }

static u8 same(u8 n) { return n; }

void main(void)
{
  u8 n, m, a, b;
  i16 in;
  u32 ln;
  u32 h1, h2;
  u8 c;
  i8 d;
  u16 w;
  u24 t;
  u32 l;

  /* 8 bits (promoted to int: the low byte is kept) */
  h1 = 0, h2 = 0;
  for (n = 0; n < 8; n++) {
    m = U8(n + 1); a = U8(n >> 1); b = U8(n - a); in = n; ln = n;
    h1 = mix(h1, U8(uc << (n & 7)));
    h1 = mix(h1, U8(uc >> (m - 1)));
    h1 = mix(h1, U8(I8(sc) >> (a + b)));
    h1 = mix(h1, U8(I8(sc >> (in & 7))));
    h2 = mix(h2, U8(uc >> same(n)));
    h2 = mix(h2, U8((uc ^ 0x0F) << (ln & 7)));
    h2 = mix(h2, U8(I8(sc + 3) >> (in - 0)));
    c = uc; c <<= (n & 7); h2 = mix(h2, c);
    c = uc; c >>= (m - 1); h2 = mix(h2, c);
    d = sc; d >>= (a + b); h2 = mix(h2, U8(d));
  }
  CHECK32(h1);
  CHECK32(h2);

  /* 16 bits */
  h1 = 0, h2 = 0;
  for (n = 0; n < 16; n++) {
    m = U8(n + 1); a = U8(n >> 1); b = U8(n - a); in = n; ln = n;
    h1 = mix(h1, U16(ui << (n & 15)));
    h1 = mix(h1, U16(ui >> (m - 1)));
    h1 = mix(h1, U16(si >> (a + b)));
    h1 = mix(h1, U16(si >> (in & 15)));
    h1 = mix(h1, U16(small16 << (n & 3)));
    h2 = mix(h2, U16(ui >> same(n)));
    h2 = mix(h2, U16(U16(ui + 1) << (ln & 15)));
    w = ui; w <<= (n & 15); h2 = mix(h2, w);
    w = ui; w >>= (m - 1); h2 = mix(h2, w);
    in = si; in >>= (a + b); h2 = mix(h2, U16(in));
  }
  CHECK32(h1);
  CHECK32(h2);

  /* 24 bits */
  h1 = 0, h2 = 0;
  for (n = 0; n < 24; n++) {
    m = U8(n + 1); a = U8(n >> 1); b = U8(n - a); in = n; ln = n;
    h1 = mix(h1, U24(ut << (n & 31)));
    h1 = mix(h1, U24(ut >> (m - 1)));
    h1 = mix(h1, U24(I24(st >> (a + b))));
    h1 = mix(h1, U24(I24(st >> (in & 31))));
    h1 = mix(h1, U24(I24(small24 << (n & 7))));
    h2 = mix(h2, U24(ut >> same(n)));
    h2 = mix(h2, U24(U24(ut + 1) << (ln & 31)));
    t = ut; t <<= (n & 31); h2 = mix(h2, U24(t));
    t = ut; t >>= (m - 1); h2 = mix(h2, U24(t));
  }
  CHECK32(h1);
  CHECK32(h2);

  /* 32 bits */
  h1 = 0, h2 = 0;
  for (n = 0; n < 32; n++) {
    m = U8(n + 1); a = U8(n >> 1); b = U8(n - a); in = n; ln = n;
    h1 = mix(h1, ul << (n & 31));
    h1 = mix(h1, ul >> (m - 1));
    h1 = mix(h1, U32(sl >> (a + b)));
    h1 = mix(h1, U32(sl >> (in & 31)));
    h1 = mix(h1, U32(small32 << (n & 15)));
    h2 = mix(h2, ul >> same(n));
    h2 = mix(h2, U32(ul + 1) << (ln & 31));
    l = ul; l <<= (n & 31); h2 = mix(h2, l);
    l = ul; l >>= (m - 1); h2 = mix(h2, l);
    l = U32(sl); l = U32(I32(l) >> (a + b)); h2 = mix(h2, l);
  }
  CHECK32(h1);
  CHECK32(h2);
  done();
}
