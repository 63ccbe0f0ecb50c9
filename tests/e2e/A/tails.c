/* Stage A: paths that end alike before they meet: if/else arms whose last
   statements are the same, switch cases ending alike, returns alike, whole
   blocks alike, arms whose last statements follow a test of one bit (a skip),
   and loops whose arms end alike. */
#include "e2e.h"

/* The checks read return values and then the globals the calls left behind. Only g1 is ever reset,
   before skips; g2 and w1 carry over from group to group, so moving or adding a call changes later
   results. */
static u8 g1, g2;
static u16 w1;

static u8 arms(u8 a, u8 b) {
  u8 r;
  if (a & 1) {
    r = a + 3;
    g1 = r;
    g2 += b;
  } else {
    r = b - 7;
    g1 = r;
    g2 += b;
  }
  return r;
}

static u8 cases(u8 k, u8 v) {
  u8 r = 0;
  /* Case 5 shares the two stores but leaves r at 0. Keys 3, 4 and 6 reach default and touch no
     global, so w1 reads 3, 35, 96, 96, 96, 244, 244 in main. */
  switch (k) {
    case 0: r = v + 1; g1 = v; w1 += v; break;
    case 1: r = v ^ 0x55; g1 = v; w1 += v; break;
    case 2: r = v << 1; g1 = v; w1 += v; break;
    case 5: g1 = v; w1 += v; break;
    default: r = 9; break;
  }
  return r;
}

static u8 returns(u8 a, u8 b) {
  if (a == b) {
    g2 = a;
    return b + 1;
  }
  /* Only this path writes g1, which is why it still holds 9 after returns(2, 4). */
  if (a > b) {
    g1 = a;
    g2 = a;
    return b + 1;
  }
  g2 = a;
  return b + 1;
}

static u16 whole(u8 a, u16 x) {
  if (a == 3) {
    x += 1000;
    w1 = x;
  } else if (a == 4) {
    /* The sum wraps at 16 bits: 65000 + 1000 leaves 464 in both x and w1. */
    x += 1000;
    w1 = x;
  } else {
    x -= 7;
  }
  return x;
}

static u8 bits(u8 a, u8 b) {
  u8 r = b;
  if (a & 0x80) {
    if (b & 2) r++;
    g1 = r;
    g2 = a;
  } else {
    if (b & 2) r--;
    g1 = r;
    g2 = a;
  }
  return r;
}

static u8 skips(u8 a, u8 b) {
  u8 r;
  if (a & 0x40) {
    r = 1;
    if (b & 2) g1 = a;
    g2 = b;
    w1 += a;
  } else {
    r = 2;
    if (b & 4) g1 = a;
    g2 = b;
    w1 += a;
  }
  return r;
}

static u16 loop(u8 n) {
  u16 s = 0;
  u8 i;
  for (i = 0; i < n; i++) {
    if (i & 1) {
      s += i;
      s ^= 0x1234;
    } else {
      /* This may go below zero and wrap: s is 0x1234, 1, then 0xEDCB after three rounds. */
      s -= i;
      s ^= 0x1234;
    }
  }
  return s;
}

static i8 signs(i8 a) {
  if (a < 0) {
    g1 = 1;
    return (i8)(a * 2 + 5);
  }
  if (a > 20) {
    g1 = 2;
    return (i8)(a * 2 + 5);
  }
  g1 = 3;
  return (i8)(a * 2 + 5);
}

void main(void) {
  u8 i;
  for (i = 0; i < 4; i++) {
    CHECK8(arms(i * 37, i + 11));
    CHECK8(g1);
    CHECK8(g2);
  }
  for (i = 0; i < 7; i++) {
    CHECK8(cases(i, i * 29 + 3));
    CHECK8(g1);
    CHECK16(w1);
  }
  CHECK8(returns(4, 4));
  CHECK8(returns(9, 4));
  CHECK8(returns(2, 4));
  CHECK8(g1);
  CHECK8(g2);
  CHECK16(whole(3, 100));
  CHECK16(whole(4, 65000));
  CHECK16(whole(5, 3));
  CHECK16(w1);
  for (i = 0; i < 4; i++) {
    CHECK8(bits(i * 0x41, i));
    CHECK8(g1);
    CHECK8(g2);
  }
  for (i = 0; i < 8; i++) {
    /* Clearing g1 exposes the conditional store: here only i = 6 and 7 make it. */
    g1 = 0;
    CHECK8(skips(i << 4, i));
    CHECK8(g1);
    CHECK8(g2);
    CHECK16(w1);
  }
  CHECK16(loop(0));
  CHECK16(loop(9));
  CHECK16(loop(200));
  CHECK8((u8)signs(-3));
  CHECK8((u8)signs(30));
  CHECK8((u8)signs(7));
  CHECK8(g1);
  done();
}
