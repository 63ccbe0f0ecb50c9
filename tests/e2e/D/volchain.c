/* Pointers declared volatile in the middle of a chain (T *volatile *p), read
 * through as csmith's programs read them: ***g for its effect alone and as a
 * value, where g points to a const pointer (in program memory) or to RAM
 * pointers; the volatile middle pointer is read once, then the value through
 * it. Words, longs and bytes; a store through such a chain; the chain
 * followed in a loop while the middle pointer changes. */
#include "e2e.h"

volatile i32 v32 = 0x12345678l;
volatile i16 v16 = -1234;
volatile u8 v8 = 0xA5;

volatile i32 *p32 = &v32;
volatile i16 *p16 = &v16;
volatile u8 *p8 = &v8;

/* const pointers: the middle of the chain in program memory */
volatile i32 **const c32 = &p32;
volatile i16 **const c16 = &p16;
volatile u8 **const c8 = &p8;

/* pointers to them whose target type says volatile, not const */
volatile i32 **volatile *g32 = (volatile i32 **volatile *)&c32;
volatile i16 **volatile *g16 = (volatile i16 **volatile *)&c16;
volatile u8 **volatile *g8 = (volatile u8 **volatile *)&c8;

/* the same chain through RAM */
volatile i32 *volatile *r32 = &p32;
volatile i32 *volatile **rr32 = &r32;
volatile u8 *volatile *r8 = &p8;
volatile u8 *volatile **rr8 = &r8;

i32 a32[3] = { 10, -20, 30 };
volatile i32 *q32;

static i32 through(volatile i32 **volatile *g) { return ***g; }

void main(void)
{
  u8 i;
  i32 s = 0;

  ***g32;
  ***g16;
  ***g8;
  ***rr32;
  ***rr8;

  CHECK32(***g32);
  CHECK16(***g16);
  CHECK8(***g8);
  CHECK32(***rr32);
  CHECK8(***rr8);
  CHECK32(through(g32));
  CHECK32(through(rr32));

  ***rr32 = 0x0BADF00Dl;
  CHECK32(v32);
  ***rr8 += 3;
  CHECK8(v8);
  CHECK32(***g32 + ***g16);

  q32 = &a32[0];
  r32 = &q32;
  for (i = 0; i < 3; i++) {
    s = s * 7 + ***rr32;
    q32++;
  }
  CHECK32(s);
  done();
}
