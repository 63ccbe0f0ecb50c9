/* A pointer to a pointer to an auto, stepped in place (*(*p++)++ = v): the
 * pointer the outer one reaches steps while the element it pointed to is
 * written, with 1-byte access pointers (the compiled stack in access RAM).
 * The stepping code reads the inner pointer again after loading its value
 * into a file-select pair, so that pair is never the one that reaches it. */
#include "e2e.h"

static void step_store(i16 **p, i16 *q) { *(*p++)++ = *q++; }
static void step_after(i16 **p, i16 *q) { **p = *q++; (*p++)++; }
static void step_u8(u8 **p, u8 *q) { *(*p++)++ = *q++; }

void main(void)
{
  i16 i = 42, j = 7, k[2];
  i16 *s = &i;
  u8 b[3] = {1, 2, 3}, c = 9;
  u8 *t = b;
  step_store(&s, &j);
  CHECK8(s - 1 == &i);
  CHECK16(i);
  k[0] = 1;
  k[1] = 2;
  s = k;
  step_after(&s, &j);
  step_store(&s, &i);
  CHECK8(s - 2 == k);
  CHECK16(k[0]);
  CHECK16(k[1]);
  step_u8(&t, &c);
  step_u8(&t, &c);
  CHECK8(t - b);
  CHECK8(b[0]);
  CHECK8(b[1]);
  CHECK8(b[2]);
  done();
}
