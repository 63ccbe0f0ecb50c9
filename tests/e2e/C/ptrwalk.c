/* Pointers walking RAM arrays in loops, the way a pointer held in a
   file-select pair is used: *p, *p++, *p--, p[i] with signed and unsigned
   indexes, three pointers walking at once (every pair taken), a walk with
   a call inside the loop, nested walks over rows, word elements, pointers
   to a local array, a pointer parameter walked and returned, a pointer kept
   after its loop and one that only some paths step. */
#include "e2e.h"

u8 src[40];
u8 dst[40];
u16 words[12];
u8 rows[4][6];
static u8 calls;

static u8 bump(u8 v) {
  calls++;
  return U8(v + 3);
}

/* Copies n bytes and gives the end of the destination. */
static u8 *copy_bytes(u8 *d, const u8 *s, u8 n) {
  while (n--) *d++ = *s++;
  return d;
}

/* Three pointers at once: a + b into c. */
static void add3(u8 *c, const u8 *a, const u8 *b, u8 n) {
  while (n--) *c++ = U8(*a++ + *b++);
}

/* A call inside the walk: the pointer lives across it. */
static u16 sum_calls(const u8 *p, u8 n) {
  u16 s = 0;
  while (n--) {
    s = U16(s + bump(*p));
    p++;
  }
  return s;
}

/* Backwards, with a signed and an unsigned index beside the walk. */
static u16 back_walk(const u8 *end, u8 n) {
  const u8 *p = end;
  u16 s = 0;
  i8 k = -2;
  u8 u = 1;
  while (n--) {
    s = U16(s + *p--);
    s = U16(s + p[k] + p[u]);
  }
  return s;
}

static u16 word_walk(u16 *w, u8 n) {
  u16 s = 0;
  while (n--) {
    *w = U16(*w + 0x101);
    s = U16(s ^ *w);
    w++;
  }
  return s;
}

/* Nested walks: a row pointer outside, an element pointer inside. */
static u16 nested(void) {
  u8 (*r)[6] = rows;
  u8 i, j;
  u16 s = 0;
  for (i = 0; i < 4; i++, r++) {
    u8 *e = *r;
    for (j = 0; j < 6; j++) {
      *e = U8(*e + i);
      s = U16(s * 3 + *e++);
    }
  }
  return s;
}

/* A pointer to a local array, stepped on only some paths. */
static u8 local_walk(u8 seed) {
  u8 buf[10];
  u8 *p = buf;
  u8 i, n = 0;
  for (i = 0; i < 10; i++) buf[i] = U8(seed + i * 7);
  for (i = 0; i < 10; i++) {
    if (*p & 1) {
      n = U8(n + *p);
      p++;
    } else {
      n ^= *p;
      p = p + 1;
    }
  }
  return U8(n + (p == buf + 10));
}

/* Finds the first byte equal to v; the pointer is read after the loop. */
static u8 find(const u8 *p, u8 n, u8 v) {
  const u8 *q = p;
  while (n && *q != v) {
    q++;
    n--;
  }
  return U8(q - p);
}

void main(void) {
  u8 i;
  u8 *e;
  for (i = 0; i < 40; i++) src[i] = U8(i * 13 + 5);
  for (i = 0; i < 12; i++) words[i] = U16(i * 0x1234u);
  for (i = 0; i < 24; i++) rows[i / 6][i % 6] = U8(i * 3);
  e = copy_bytes(dst, src, 20);
  CHECK8(U8(e - dst));
  CHECK8(dst[0]);
  CHECK8(dst[19]);
  CHECK8(dst[20]);
  add3(dst + 20, src, src + 10, 20);
  CHECK8(dst[20]);
  CHECK8(dst[39]);
  CHECK16(sum_calls(src, 30));
  CHECK8(calls);
  CHECK16(back_walk(src + 30, 20));
  CHECK16(word_walk(words, 12));
  CHECK16(words[0]);
  CHECK16(words[11]);
  CHECK16(nested());
  CHECK8(rows[3][5]);
  CHECK8(local_walk(3));
  CHECK8(local_walk(200));
  CHECK8(find(src, 40, src[17]));
  CHECK8(find(src, 40, 1));
  for (i = 0; i < 40; i++) CHECK8(dst[i]);
  done();
}
