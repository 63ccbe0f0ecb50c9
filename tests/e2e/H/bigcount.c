/* Arrays of 32768 to 65535 elements, whose count the front end writes as a
 * 2-byte int: a 40000-byte table in program memory (the 18F4620 has 64 KiB)
 * and a structure type with a 33000-byte member, laid over the table. The
 * count was read with its sign, so the table became an object of about
 * 4 GB (coriant wrote its image until the disk was full) and the member's
 * offsets were wrong. Sizes, addresses past 32767, elements read by index
 * and by pointer and a walk over the whole table. */
#include "e2e.h"

const u8 big[40000] = {1, 2, 3, 4};

struct wide {
  u8 head;
  u8 body[33000];
  u8 tail;
};

static u16 walk(const u8 *p, u16 n) {
  u16 s = 0;
  u16 i;
  for (i = 0; i < n; i++) s += (u16)(p[i] ^ (u8)i) + (i >> 8);
  return s;
}

int main(void) {
  const struct wide *w = (const struct wide *)big;
  const u8 *end = &big[39999];
  volatile u16 k = 39998;
  CHECK16(sizeof big);
  CHECK16(sizeof(struct wide));
  CHECK16(sizeof w->body);
  CHECK16((u16)(end - big));
  CHECK16((u16)((const u8 *)&w->tail - big));
  CHECK8(w->head);
  CHECK8(w->body[2]);
  CHECK8(w->tail);
  CHECK8(big[k]);
  CHECK8(*end);
  CHECK8(big[k - 39995]);
  CHECK16(walk(big, sizeof big));
  CHECK16(walk(w->body, 3));
  done();
  return 0;
}
