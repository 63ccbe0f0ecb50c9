/* Initialised records in the initialised-data block, passed by value
 * around a char, a record returned, records copied whole: NPAD (datagap.sh
 * builds 76 to 88) shifts the block so that, for some NPAD, a record would
 * cross from one bank into the next; the 25-byte records fill the banks. */
#include "e2e.h"

#ifndef NPAD
#define NPAD 80
#endif

struct big { u32 f0; i32 a; u32 b; i8 c; u32 d; i32 e; u32 f; };
volatile struct big r263[4], r465[4], r510[2];
struct big w1, w2, w3;
u8 pad[NPAD + 80];
i8 g8 = 3;
struct arg { i32 d; int i[3]; } ra = {11, {1, 2, 3}}, rb = {22, {5, 4, 3}}, rc = {33, {7, 8, 9}};
struct res { char c[5], c1; };

static struct res take(struct arg a, char b, struct arg d)
{
  struct res r;
  r.c[0] = (char)a.i[2];
  r.c[1] = (char)(d.d - a.d);
  r.c[2] = (char)d.i[0];
  r.c1 = b;
  return r;
}

void main(void)
{
  struct res r;
  struct arg x;
  r = take(ra, 9, rb);
  CHECK8(r.c[0]); CHECK8(r.c[1]); CHECK8(r.c[2]); CHECK8(r.c1);
  r = take(rc, g8, ra);
  CHECK8(r.c[0]); CHECK8(r.c[1]); CHECK8(r.c[2]); CHECK8(r.c1);
  x = rb;
  rb = rc;
  rc = x;
  CHECK16(rb.i[1] + rc.i[2]);
  CHECK32(rc.d - rb.d);
  CHECK32(r263[1].f0 + r465[2].a + r510[1].b + w1.f0 + w2.d + w3.e + pad[0]);
  done();
}
