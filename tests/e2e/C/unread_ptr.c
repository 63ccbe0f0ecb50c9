/* Pointers that step through an array while nothing reads the element they
   reach: `*q++ ^= 0`, `*(q += 1) |= 0`, `*q-- &= 0xFF`, `*q++ += 0` in loops,
   with the pointer read by nothing after; beside them the same walks that do
   change the bytes, pointer members of a record set from arrays through a pointer
   parameter and their distances narrowed to a byte, and differences of word pointers narrowed to a byte. */
#include "e2e.h"

u8 ring[8];
u8 bytes[6];
i16 words[12];
static u8 steps;

struct cursor {
  u8 n;
  u8 *bp;
  u8 *ep;
  i16 *wp;
};

static void idle_walk(u8 n) {
  u8 i;
  u8 *q = ring;
  for (i = 0; i < n; i++) *q++ ^= 0;
}

static void idle_pre(u8 n) {
  u8 i;
  u8 *q = ring;
  for (i = 0; i < n; i++) *(q += 1) |= 0;
}

static void idle_back(u8 n) {
  u8 i;
  u8 *q = ring + 7;
  for (i = 0; i < n; i++) {
    *q-- &= 0xFF;
    steps++;
  }
}

static void idle_add(u8 n) {
  u8 *q = ring;
  while (n--) *q++ += 0;
}

static void flip_walk(u8 n) {
  u8 i;
  u8 *q = ring;
  for (i = 0; i < n; i++) *q++ ^= 0x5A;
}

static void set_cursor(struct cursor *c, u8 n) {
  c->bp = bytes;
  c->ep = bytes + n;
  c->wp = &words[n];
  c->n = (u8)(c->ep - c->bp);
}

/* Distances between pointer members read through the record's pointer. */
static u8 cursor_gap(struct cursor *c) {
  c->bp = &bytes[1];
  return U8((u8)(c->ep - c->bp) + (u8)(c->wp - words) * 16);
}

static u8 cursor_sum(struct cursor *c) {
  u8 s = 0, i;
  for (i = 0; i < c->n; i++) s = U8(s + c->bp[i]);
  return s;
}

static u8 word_gap(i16 *p, i16 *q) {
  u8 d = (u8)(p - q);
  return d;
}

void main(void) {
  struct cursor cur;
  i16 *far_end = &words[11];
  u8 i;
  for (i = 0; i < 8; i++) ring[i] = U8(i * 17 + 3);
  for (i = 0; i < 6; i++) bytes[i] = U8(40 + i);
  idle_walk(8);
  idle_pre(6);
  idle_back(5);
  idle_add(7);
  for (i = 0; i < 8; i++) CHECK8(ring[i]);
  CHECK8(steps);
  flip_walk(5);
  for (i = 0; i < 8; i++) CHECK8(ring[i]);
  set_cursor(&cur, 4);
  CHECK8(cur.n);
  CHECK8(cur.bp == bytes);
  CHECK8(cursor_sum(&cur));
  CHECK8(cur.bp[3]);
  CHECK8(cursor_gap(&cur));
  CHECK8(cur.bp[0]);
  CHECK8(word_gap(far_end, words));
  CHECK8(word_gap(&words[3], &words[1]));
  CHECK8(word_gap(words, &words[2]));
  CHECK8((u8)(far_end - &words[4]));
  done();
}
