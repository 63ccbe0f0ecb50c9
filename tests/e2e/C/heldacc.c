/* Accesses through pointers walking RAM arrays in loops, the kind a pointer
   held in a file-select pair serves: targets changed in place right after
   the pointer stepped (*p += x, *p++ += x, *p -= x, (*p)++, *p |= x,
   *p ^= x), word elements read, stored and changed in place (*w += x,
   *w++ = x, a word read after a step), copies with both pointers stepping
   (*d++ = *s++ of bytes and words), records reached through a walking
   pointer (r->a += x, r->w, r++), calls inside the walks, nested walks. */
#include "e2e.h"

u8 bytes[32];
u8 other[32];
u16 words[16];
u16 wcopy[16];

struct rec {
  u8 a;
  u16 w;
  u8 b;
};
struct rec recs[6];

static u8 calls;

static u8 bump(u8 v) {
  calls++;
  return U8(v * 3 + 1);
}

/* A byte changed in place right after the pointer stepped past the one before. */
static void add_after_step(u8 *p, u8 n, u8 k) {
  while (n--) {
    u8 v = *p++;
    *p += U8(v + k);
  }
}

static void ops_in_place(u8 *p, u8 n) {
  u8 i;
  for (i = 0; i < n; i++) {
    *p++ += i;
    *p -= 3;
    (*p)++;
    *p |= 0x40;
    *p ^= i;
    p++;
  }
}

/* A call between the step and the change. */
static void add_calls(u8 *p, u8 n) {
  while (n--) {
    u8 v = *p++;
    *p += bump(v);
  }
}

static u16 word_sums(u16 *w, u8 n) {
  u16 s = 0;
  while (n--) {
    *w += 0x0102;
    s = U16(s + *w);
    *w -= s;
    w++;
    s ^= *w;
  }
  return s;
}

static void word_copy(u16 *d, const u16 *s, u8 n) {
  while (n--) *d++ = *s++;
}

static void word_fill(u16 *d, u16 v, u8 n) {
  while (n--) {
    *d++ = v;
    v = U16(v * 5 + 7);
  }
}

static void byte_copy_add(u8 *d, const u8 *s, u8 n) {
  while (n--) {
    *d++ = *s++;
    *d += *s;
  }
}

static u16 rec_walk(struct rec *r, u8 n) {
  u16 s = 0;
  while (n--) {
    r->a += U8(n + 1);
    r->w += r->a;
    r->b = bump(r->a);
    s = U16(s + r->w + r->b);
    r++;
  }
  return s;
}

/* Rows walked by an outer pointer, elements changed by an inner one. */
static u16 nested(void) {
  u8 *row = bytes;
  u8 i, j;
  u16 s = 0;
  for (i = 0; i < 4; i++, row += 8) {
    u8 *e = row;
    for (j = 0; j < 7; j++) {
      e++;
      *e += U8(i + j);
      s = U16(s * 3 + *e);
    }
  }
  return s;
}

void main(void) {
  u8 i;
  for (i = 0; i < 32; i++) bytes[i] = U8(i * 11 + 3);
  for (i = 0; i < 16; i++) words[i] = U16(i * 0x1357u + 0x00F0);
  add_after_step(bytes, 20, 5);
  CHECK8(bytes[1]);
  CHECK8(bytes[20]);
  ops_in_place(other, 12);
  add_calls(bytes + 4, 10);
  CHECK8(calls);
  CHECK16(word_sums(words, 12));
  word_copy(wcopy, words, 14);
  word_fill(words + 2, 0xFFF0, 6);
  byte_copy_add(other + 24, bytes, 7);
  for (i = 0; i < 6; i++) {
    recs[i].a = U8(i * 40);
    recs[i].w = U16(i * 1000u);
  }
  CHECK16(rec_walk(recs, 6));
  CHECK16(nested());
  for (i = 0; i < 32; i++) CHECK8(bytes[i]);
  for (i = 0; i < 32; i++) CHECK8(other[i]);
  for (i = 0; i < 16; i++) CHECK16(words[i]);
  for (i = 0; i < 16; i++) CHECK16(wcopy[i]);
  for (i = 0; i < 6; i++) {
    CHECK8(recs[i].a);
    CHECK16(recs[i].w);
    CHECK8(recs[i].b);
  }
  done();
}
