/* Autos larger than a bank become objects of their own, and those of
 * functions never active together share RAM: siblings called one after
 * another from main take the same bytes, while the buffers of one call
 * chain (c1 calls c2 calls c3 calls leaf and, through a pointer, viaptr)
 * must each keep their own. Every function fills its buffer, calls on, and
 * counts afterwards the elements that lost their pattern. pair() gives up
 * one array that fits a bank (which must not cross one); c1 calls it after
 * c2, whose bytes it may take. Before sharing the objects took some 2000
 * bytes and the 18F452 refused the program; shared, they take about 1050. */
#include "e2e.h"

static void fill(u8 *p, u16 n, u8 k) {
  u16 i;
  for (i = 0; i < n; i++) p[i] = (u8)(k + i * 3);
}

static u16 lost(const u8 *p, u16 n, u8 k) {
  u16 i, bad = 0;
  for (i = 0; i < n; i++)
    if (p[i] != (u8)(k + i * 3)) bad++;
  return bad;
}

/* Siblings: main calls them one after another. */
static u16 leaf(u8 k) {
  u8 a[260];
  fill(a, 260, k);
  return lost(a, 260, k) * 1000u + a[259];
}

static u16 sib_words(u8 k) {
  u16 w[125];
  u16 i, s = 0;
  for (i = 0; i < 125; i++) w[i] = (u16)(k * 301u + i);
  for (i = 0; i < 125; i++) s += w[i] ^ (u16)(k * 301u + i) ? 1000 : w[i] & 3;
  return s;
}

struct rec { u8 tag; u16 v; };

static u16 sib_recs(u8 k) {
  struct rec r[84];
  u8 i;
  u16 s = 0;
  for (i = 0; i < 84; i++) { r[i].tag = (u8)(k ^ i); r[i].v = (u16)(i * 7u + k); }
  for (i = 0; i < 84; i++) s += (r[i].tag == (u8)(k ^ i) ? 0 : 1000) + (r[i].v & 1);
  return s;
}

static u16 viaptr(u8 k) {
  u8 a[260];
  fill(a, 260, k);
  return lost(a, 260, k) * 1000u + a[5];
}

static u16 (*hook)(u8);

/* Arrays of 230 and 30 bytes: the larger leaves the block. */
static u16 pair(u8 k) {
  u8 x[230], y[30];
  fill(x, 230, k);
  fill(y, 30, (u8)(k + 1));
  return lost(x, 230, k) * 100u + lost(y, 30, (u8)(k + 1)) * 1000u + x[229] + y[0];
}

/* The chain: each buffer is live across the calls below it. */
static u16 c3(u8 k) {
  u8 c[270];
  u16 bad;
  fill(c, 270, k);
  bad = leaf((u8)(k + 1));
  bad += hook((u8)(k + 2));
  return bad + lost(c, 270, k) * 1000u;
}

static u16 c2(u8 k) {
  u16 b[130];
  u16 i, bad;
  for (i = 0; i < 130; i++) b[i] = (u16)(k * 257u + i);
  bad = c3((u8)(k + 3));
  for (i = 0; i < 130; i++)
    if (b[i] != (u16)(k * 257u + i)) bad += 1000;
  return bad;
}

static u16 c1(u8 k) {
  u8 a[260];
  u16 bad;
  fill(a, 260, k);
  bad = c2((u8)(k + 5));
  bad += pair((u8)(k + 7));
  bad += sib_recs((u8)(k + 9));
  return bad + lost(a, 260, k) * 1000u;
}

void main(void) {
  u8 i;
  hook = viaptr;
  for (i = 0; i < 3; i++) {
    CHECK16(leaf(i));
    CHECK16(sib_words(i));
    CHECK16(c1((u8)(i * 40)));
    CHECK16(sib_recs(i));
    CHECK16(hook((u8)(i + 60)));
    CHECK16(pair((u8)(i + 90)));
  }
  done();
}
