/* Persistent variables: the linker places them (anywhere in RAM, so the code
   reaches them through their address), and the start-up code neither
   clears nor initialises them. Bytes, words, 24- and 32-bit values, signed
   and unsigned, a pointer, an array, records, a function-local static: stores, compound
   assignments, steps, comparisons, arguments, their addresses handed on. */
#include "e2e.h"

#ifndef E2E_TARGET
#define persistent
#endif

persistent u8 pb;
persistent i8 psb;
persistent u16 pw;
persistent i16 psw;
persistent u24 pt;
persistent u32 pl;
persistent i32 psl;
persistent u8 *pp;
persistent u8 parr[5];
persistent struct pair { u8 a; u16 b; } ps, ps2;
u8 buf[4] = {10, 20, 30, 40};

static u8 add3(u8 a, u16 b, u32 c) { return U8(a + b + c); }
static void bump(u16 *w) { *w += 0x101; }

static u8 counter(void) {
  static persistent u8 n;
  if (n > 200) n = 0;
  return ++n;
}

void main(void) {
  u8 i;
  pb = 5; psb = -3; pw = 0x1234; psw = -1000; pt = U24(0x123456); pl = 0x89ABCDEFul; psl = -70000l;
  pb++; psb--; pw += 0x0F0F; psw -= 24; pt ^= 0x0F0F0F; pl = pl << 3; psl = psl >> 2;
  CHECK8(pb); CHECK8(psb); CHECK16(pw); CHECK16(psw); CHECK24(pt); CHECK32(pl); CHECK32(psl);
  CHECK8(pb == 6); CHECK8(psb < 0); CHECK8(pw != 0x2143); CHECK8(psl > -20000l); CHECK8(pt >= U24(0x1D1B59));
  if (pw > 0x2000) CHECK8(1); else CHECK8(2);
  CHECK8(add3(pb, pw, pl));
  bump(&pw);
  CHECK16(pw);
  pp = buf;
  for (i = 0; i < 4; i++) pb = U8(pb + *pp++);
  CHECK8(pb);
  pp = &buf[1];
  *pp = 99;
  pp[1] = U8(pp[-1] + 1);
  CHECK8(buf[1]); CHECK8(buf[2]);
  for (i = 0; i < 3; i++) pb = counter();
  CHECK8(pb);
  for (i = 0; i < 5; i++) parr[i] = U8(i * 3 + 1);
  parr[4] += parr[1];
  CHECK8(parr[0]); CHECK8(parr[4]);
  ps.a = 7; ps.b = 0x1111; ps.b += ps.a;
  ps2 = ps;
  ps2.a++;
  CHECK8(ps2.a); CHECK16(ps2.b); CHECK8(ps.a);
  pl = 0; psl = 0;
  for (i = 0; i < 10; i++) { pl += i * 1000u; psl -= pl; }
  CHECK32(pl); CHECK32(psl);
  done();
}
