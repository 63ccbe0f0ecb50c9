/* Autos larger than a bank: a 300-byte array of words in main, a 260-byte
 * byte buffer with small autos beside it in a callee that main's array
 * stays live across, an initialised auto array of 140 words (its
 * initialiser stored on every entry), and a pointer to the large array
 * handed on and stepped through it. Each lies across bank boundaries.
 * Post-increments read as values: an element of it (d = t[d]++), and 3-
 * and 4-byte counters returned as they were before the step. */
#include "e2e.h"

u16 sum_words(const u16 *p, u16 n) {
  u16 s = 0;
  while (n--) s += *p++;
  return s;
}

u8 fill(u8 seed) {
  u8 buf[260];
  u16 i;
  u8 x = 0;
  for (i = 0; i < 260; i++) buf[i] = (u8)(seed + i * 7);
  for (i = 0; i < 260; i += 13) x ^= buf[i];
  CHECK8(buf[0]);
  CHECK8(buf[255]);
  CHECK8(buf[256]);
  CHECK8(buf[259]);
  return x;
}

u16 initialised(u8 k) {
  u16 t[140] = {1000, 2000, 3000};
  u16 d;
  t[139] = k;
  t[k] += 5;
  d = 1;
  d = t[d]++;
  return t[0] + t[1] + t[2] + t[139] + t[k] + t[100] + d;
}

u32 counter = 0xFFFFFFFEul;
i24 level = 2;

u32 next_count(void) { return counter++; }
i24 level_down(void) { return level--; }

void main(void) {
  u16 w[150];
  u8 i, x;
  for (i = 0; i < 150; i++) w[i] = (u16)i * 300u;
  x = fill(3);
  CHECK8(x);
  x = fill(200);
  CHECK8(x);
  CHECK16(w[0]);
  CHECK16(w[127]);
  CHECK16(w[128]);
  CHECK16(w[149]);
  CHECK16(sum_words(w, 150));
  CHECK16(sum_words(w + 120, 30));
  CHECK16(initialised(7));
  CHECK16(initialised(120));
  CHECK16(initialised(2));
  CHECK32(next_count());
  CHECK32(next_count());
  CHECK32(counter);
  CHECK24(level_down());
  CHECK24(level_down());
  CHECK24(level_down());
  CHECK24(level);
  done();
}
