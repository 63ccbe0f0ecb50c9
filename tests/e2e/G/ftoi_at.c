/* Stage G: a float converted to an integer inside a compound assignment
   (x += (int)f, p->member -= (int)f through a pointer, bytes, words and
   longs), and in a sum: the routine's long result converted to the
   integer type the program asked for (freal.h's format). */
#include "freal.h"

struct acc {
  i16 y;
  real scale;
  i16 src;
  u8 b;
  i32 l;
};
static struct acc box;

static void add_to(struct acc *p, real e) {
  p->src += (i16)e;
  p->b += (u8)e;
  p->l -= (i32)e;
}

static void take_from(struct acc *p, real e) {
  p->src -= (i16)e;
  p->l += (i32)e;
}

void main(void) {
  real e, step;
  i16 w = 1000, n;
  u8 k;
  box.src = 3;
  box.b = 250;
  box.l = 100000;
  step = RC(2.5);
  e = RC(0.0);
  for (k = 0; k < 5; k++) {
    e = RADD(e, step);
    add_to(&box, e);
    CHECK16(box.src);
    CHECK8(box.b);
    CHECK32(box.l);
  }
  e = RC(-3.5);
  take_from(&box, e);
  CHECK16(box.src);
  CHECK32(box.l);
  w -= (i16)RMUL(e, RC(4.0));
  CHECK16(w);
  n = (i16)step + w;
  CHECK16(n);
  done();
}
