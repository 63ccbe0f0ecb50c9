/* Pointers held in file-select pairs around statements that need a pair
   of their own inside the loop: a call, a record copy, an access through
   another pointer (one read from memory, one to pointers), a statement that
   takes every pair, a walk of three pointers beside a fourth; do-while walks whose pointer goes round the
   loop in its pair, dead after the loop or read after it; a walk whose
   pointer is stored on one exit and dead on the other. */
#include "e2e.h"

struct rec {
  u8 a;
  u16 b;
  u8 c[5];
};

u8 src[48];
u8 dst[48];
struct rec recs[4];
struct rec spare;
u8 *volatile vp;
u8 *ptrs[6];
static u8 calls;

static u8 twice(u8 v) {
  calls++;
  return U8(v * 2 + 1);
}

/* A call in the loop: the pointer lives across it. */
static u16 walk_call(const u8 *p, u8 n) {
  u16 s = 0;
  do {
    s = U16(s + twice(*p++));
  } while (--n);
  return s;
}

/* A record copy in the loop beside the walk. */
static u16 walk_copy(u8 *p, u8 n) {
  u16 s = 0;
  u8 i = 0, k = 0;
  do {
    recs[i & 3] = spare;
    spare.a = U8(spare.a + *p);
    spare.c[k] = *p;
    *p++ = U8(spare.b + i);
    s = U16(s + recs[i & 3].c[k] + spare.a);
    i++;
    k = U8(k == 4 ? 0 : k + 1);
  } while (--n);
  return s;
}

/* Through another pointer read from memory, and through a pointer to pointers. */
static u16 walk_other(u8 *p, u8 n) {
  u16 s = 0;
  u8 **pp = ptrs;
  do {
    *vp = U8(*vp + *p);
    s = U16(s + **pp + *p++);
    pp = pp == ptrs + 5 ? ptrs : pp + 1;
  } while (--n);
  return s;
}

/* A statement in the loop that takes every pair: pointers read from an
   array, each dereferenced, beside a walk. */
static u16 walk_all(u8 *p, u8 n) {
  u16 s = 0;
  u8 j = 0, k = 3;
  do {
    *ptrs[k] = U8(*ptrs[j] + vp[j & 3] + *p);
    s = U16(s + *p++);
    j = U8(j == 5 ? 0 : j + 1);
    k = U8(k == 0 ? 5 : k - 1);
  } while (--n);
  return s;
}

/* Three pointers walking while a fourth is reached through memory. */
static void walk4(u8 *c, const u8 *a, const u8 *b, u8 n) {
  u8 k = 0;
  do {
    *c++ = U8(*a++ + *b++ + vp[k & 3]);
    k++;
  } while (--n);
}

/* The pointer goes round the loop in its pair and is dead after it. */
static void fill(u8 *p, u8 v, u8 n) {
  u8 *q = p;
  do {
    *q++ = v;
    v = U8(v + 7);
  } while (--n);
}

/* The same walk, its pointer read after the loop. */
static u8 fill_end(u8 *p, u8 v, u8 n) {
  u8 *q = p;
  do {
    *q++ = v;
    v ^= 0x5A;
  } while (--n);
  return U8(q - p);
}

/* Two exits: the pointer is read after one and dead after the other. */
static u8 scan(const u8 *p, u8 n, u8 stop) {
  const u8 *q = p;
  do {
    if (*q == stop) return U8(q - p + 100);
    q++;
  } while (--n);
  return n;
}

void main(void) {
  u8 i;
  for (i = 0; i < 48; i++) src[i] = U8(i * 11 + 3);
  for (i = 0; i < 6; i++) ptrs[i] = &src[i * 7];
  vp = &dst[40];
  spare.a = 9;
  spare.b = 0x1234;
  for (i = 0; i < 5; i++) spare.c[i] = U8(i + 40);
  CHECK16(walk_call(src, 20));
  CHECK8(calls);
  CHECK16(walk_copy(dst, 12));
  CHECK8(spare.a);
  CHECK8(recs[3].a);
  CHECK16(recs[2].b);
  CHECK8(recs[1].c[4]);
  CHECK16(walk_other(src + 8, 15));
  CHECK8(dst[40]);
  walk4(dst + 12, src, src + 20, 24);
  CHECK16(walk_all(src + 30, 14));
  for (i = 0; i < 6; i++) CHECK8(*ptrs[i]);
  fill(dst, 3, 10);
  CHECK8(fill_end(dst + 36, 0x11, 4));
  CHECK8(scan(src, 48, src[30]));
  CHECK8(scan(src, 10, 1));
  for (i = 0; i < 48; i++) CHECK8(dst[i]);
  done();
}
