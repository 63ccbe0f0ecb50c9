/* Autos moved out of blocks past a bank that fit a bank never cross one:
 * one that would starts the next bank and leaves a gap, which a later
 * object of the same function fills, or one of a function it calls (which
 * is live with it, but not with the gap). chain1 gives up a 200-byte
 * array, chain2 (called by chain1) a 120-byte one, leaf7 (called by
 * chain2) one of its seven 40-byte arrays, side (called by chain1 after
 * chain2) a 230-byte one. Each fills what it gave up and the arrays it
 * kept, calls on, and counts afterwards the bytes that lost their pattern;
 * the main line calls leaf7 and side alone too. */
#include "e2e.h"

static void fill(u8 *p, u16 n, u8 k) {
  u16 i;
  for (i = 0; i < n; i++) p[i] = (u8)(k + i * 5);
}

static u16 lost(const u8 *p, u16 n, u8 k) {
  u16 i, bad = 0;
  for (i = 0; i < n; i++)
    if (p[i] != (u8)(k + i * 5)) bad++;
  return bad;
}

static u16 leaf7(u8 k) {
  u8 a[40], b[40], c[40], d[40], e[40], f[40], g[40];
  u16 bad;
  fill(a, 40, k); fill(b, 40, (u8)(k + 1)); fill(c, 40, (u8)(k + 2)); fill(d, 40, (u8)(k + 3));
  fill(e, 40, (u8)(k + 4)); fill(f, 40, (u8)(k + 5)); fill(g, 40, (u8)(k + 6));
  bad = lost(a, 40, k) + lost(b, 40, (u8)(k + 1)) + lost(c, 40, (u8)(k + 2)) + lost(d, 40, (u8)(k + 3));
  bad += lost(e, 40, (u8)(k + 4)) + lost(f, 40, (u8)(k + 5)) + lost(g, 40, (u8)(k + 6));
  return bad * 100u + a[39] + g[0];
}

static u16 side(u8 k) {
  u8 e[230], s[40];
  fill(e, 230, k);
  fill(s, 40, (u8)~k);
  return lost(e, 230, k) * 100u + lost(s, 40, (u8)~k) * 1000u + e[229];
}

static u16 chain2(u8 k) {
  u8 b[120], c[100], s[50];
  u16 bad;
  fill(b, 120, k);
  fill(c, 100, (u8)(k + 9));
  fill(s, 50, (u8)(k + 17));
  bad = leaf7((u8)(k + 3));
  return bad + (lost(b, 120, k) + lost(c, 100, (u8)(k + 9)) + lost(s, 50, (u8)(k + 17))) * 1000u;
}

static u16 chain1(u8 k) {
  u8 a[200], s[70];
  u16 bad;
  fill(a, 200, k);
  fill(s, 70, (u8)(k + 33));
  bad = chain2((u8)(k + 1));
  bad += side((u8)(k + 2));
  return bad + (lost(a, 200, k) + lost(s, 70, (u8)(k + 33))) * 1000u;
}

void main(void) {
  u8 i;
  for (i = 0; i < 4; i++) {
    CHECK16(chain1((u8)(i * 50)));
    CHECK16(leaf7((u8)(i + 7)));
    CHECK16(side((u8)(i + 70)));
  }
  done();
}
