/* Volatile 3- and 4-byte elements read for their effect alone, by an index
 * the code computes (a statement of its own, the left of a comma, an operand
 * whose value goes, as csmith writes `(g[i + 1], x)`), beside reads whose
 * value counts: the read for effect had no pattern through a file-select
 * pair (csmith seed 2114). Byte and word indexes, known and unknown. */
#include "e2e.h"

volatile i32 vl[3] = {-6, 70000L, 3};
volatile u24 vt[4] = {U24(0x123456), 7, 0xFFFFFF, 0};
volatile i32 big[70];
volatile u8 vk = 1;
u8 k;
i16 w;
i32 acc;

static void touch(u8 i)
{
  vl[i];
  vt[i + 1];
  big[k * 2 + 60];
  (void)vl[i];
  vl[w];
  vt[w + 1];
}

void main(void)
{
  u8 i;
  k = vk;
  w = k;
  big[62] = 0x01020304L;
  touch(k);
  vl[k];
  acc = (vl[k], vl[k + 1]);
  CHECK32(acc);
  CHECK24((vt[k + 2], vt[k]));
  CHECK32(0 & (vl[k] >= 0));
  for (i = 0; i < 3; i++) {
    vl[i];
    vt[i];
    CHECK32(vl[i] + vt[i]);
  }
  CHECK32(big[k * 2 + 60]);
  done();
}
