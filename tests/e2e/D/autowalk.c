/* 1-byte access pointers walking local arrays (the compiled stack in access
 * RAM) in loops, the kind a file-select pair holds: copies with both
 * pointers stepping, targets changed in place right after a step, a pointer
 * first set inside the loop, backwards walks, a pointer compared with the
 * end of its array, a pointer read after its loop, a call inside a walk. */
#include "e2e.h"

static u8 calls;

static u8 twice(u8 v) {
  calls++;
  return (u8)(v * 2 + 1);
}

static u16 copy_walk(u8 k) {
  u8 a[10], b[10];
  u8 *p, *q;
  u8 n;
  u16 s = 0;
  for (n = 0; n < 10; n++) a[n] = (u8)(n * 11 + k);
  p = a;
  q = b;
  for (n = 0; n < 10; n++) *q++ = *p++;
  q = b;
  for (n = 0; n < 9; n++) {
    u8 v = *q++;
    *q += (u8)(v + n);
    *q ^= 0x21;
    (*q)--;
  }
  for (n = 0; n < 10; n++) s = (u16)(s * 5 + b[n]);
  return s;
}

static u8 back_walk(u8 k) {
  u8 a[8];
  u8 *p;
  u8 s = 0;
  for (p = a; p != a + 8; p++) *p = (u8)(k + (p - a) * 3);
  p = a + 7;
  while (p != a) {
    s = (u8)(s + *p);
    p--;
    *p |= 0x10;
  }
  return (u8)(s ^ a[0] ^ a[3]);
}

static u8 set_in_loop(u8 k) {
  u8 a[6];
  u8 i, s = 0;
  for (i = 0; i < 6; i++) a[i] = (u8)(i + k);
  for (i = 0; i < 3; i++) {
    u8 *p = a + i * 2;
    *p += 4;
    p++;
    *p -= (u8)(i + 1);
    s = (u8)(s * 3 + *p);
  }
  return (u8)(s + a[0] + a[5]);
}

static u8 with_call(u8 k) {
  u8 a[5];
  u8 *p = a;
  u8 i, s = 0;
  for (i = 0; i < 5; i++) a[i] = (u8)(k - i);
  for (i = 0; i < 5; i++) {
    *p = twice(*p);
    s ^= *p;
    p++;
  }
  return (u8)(s + (u8)(p - a));
}

void main(void) {
  u8 k;
  for (k = 0; k < 6; k++) {
    CHECK16(copy_walk((u8)(k * 37)));
    CHECK8(back_walk((u8)(k * 19)));
    CHECK8(set_in_loop((u8)(k * 23)));
    CHECK8(with_call((u8)(k * 29)));
  }
  CHECK8(calls);
  done();
}
