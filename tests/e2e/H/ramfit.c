/* RAM of the 18F4620 used to its last banks:
 * - an initialised-data block of about 900 bytes (word and long tables, a
 *   table of records), so the block lies across banks and its objects are
 *   read and written on both sides of a bank boundary;
 * - a function nothing calls with a 3000-byte auto array (its code is never
 *   written, and its autos must take no RAM: the program fits only so);
 * - a function returning a 90-byte record by value, with about 150 bytes of
 *   autos beside it: its parameters and autos fit a bank, but the record's
 *   temporary and the result area push its block past one, so autos leave
 *   the stack after the code is sized and are reached where they are put;
 * - a caller keeping its own 120-byte array live across those calls. */
#include "e2e.h"

u16 wtab[150] = {1, 2, 3, 500, 600, 700, 0xFFFF, 0x8000, 12345};
u32 ltab[60] = {0x12345678ul, 0xDEADBEEFul, 7, 0, 0xFFFFFFFFul, 1000000ul};
struct pt { u8 tag; i16 x; i32 y; };
struct pt pts[40] = {{1, -5, 100000l}, {2, 300, -7}, {3, 0x7FFF, 0x7FFFFFFFl}};
u8 btab[20] = {9, 8, 7, 6, 5, 4, 3, 2, 1};

struct big { u8 a[40]; u16 w[20]; u32 l[2]; i8 s; u8 e; };

u16 never_called(u16 k) {
  u8 huge[3000];
  u16 i, s = 0;
  for (i = 0; i < 3000; i++) huge[i] = (u8)(i * k);
  for (i = 0; i < 3000; i += 7) s += huge[i];
  return s;
}

struct big make(u8 seed, u16 n) {
  struct big r;
  u8 buf[60];
  u16 words[20];
  u32 acc[5];
  u16 i;
  for (i = 0; i < 60; i++) buf[i] = (u8)(seed + i * 3);
  for (i = 0; i < 20; i++) words[i] = (u16)(buf[i * 3] * 257u + n);
  for (i = 0; i < 5; i++) acc[i] = (u32)words[i * 4] * 65537ul + ltab[i];
  for (i = 0; i < 40; i++) r.a[i] = buf[59 - i];
  for (i = 0; i < 20; i++) r.w[i] = (u16)(words[19 - i] ^ wtab[i]);
  r.l[0] = acc[0] + acc[1] + acc[2];
  r.l[1] = acc[3] - acc[4];
  r.s = (i8)(seed - 100);
  r.e = buf[seed % 60];
  return r;
}

u16 walk(u16 n) {
  u8 keep[120];
  struct big b;
  u16 i, s = 0;
  for (i = 0; i < 120; i++) keep[i] = (u8)(i ^ n);
  for (i = 0; i < 3; i++) {
    b = make((u8)(n + i * 40), (u16)(n * i));
    s += b.a[i] + b.a[39] + b.w[i * 5] + (u16)b.l[0] + (u16)(b.l[1] >> 16) + (u16)b.s + b.e;
    pts[i + 10].tag = b.a[i * 10];
    pts[i + 10].x = (i16)b.w[19];
    pts[i + 10].y = (i32)b.l[1];
  }
  for (i = 0; i < 120; i++) s += keep[i] * (i + 1);
  return s;
}

int main(void) {
  u16 i, s;
  u32 t = 0;
  for (i = 0; i < 150; i++) wtab[i] += i * 3;
  for (i = 0; i < 60; i++) ltab[i] ^= (u32)i << (i % 24);
  for (i = 0; i < 40; i++) pts[i].y += pts[i].x * (i32)i;
  s = walk(7);
  CHECK16(s);
  s = walk(200);
  CHECK16(s);
  for (i = 0; i < 150; i++) t += wtab[i];
  CHECK32(t);
  t = 0;
  for (i = 0; i < 60; i++) t += ltab[i];
  CHECK32(t);
  for (i = 0; i < 40; i += 3) {
    CHECK8(pts[i].tag);
    CHECK16(pts[i].x);
    CHECK32(pts[i].y);
  }
  for (i = 10; i < 13; i++) {
    CHECK8(pts[i].tag);
    CHECK16(pts[i].x);
    CHECK32(pts[i].y);
  }
  CHECK16(wtab[149]);
  CHECK8(btab[3]);
  done();
  return 0;
}
