/* Stage G: short and unsigned short (and the index-sized integers of a
   pointer difference) converted to float and double and back, in either
   width of double: the converters are the library's, declared over int and
   unsigned int of the same size. Every value is exact in both formats. */
#include "e2e.h"

static volatile unsigned short us[] = {0, 1, 255, 256, 32768u, 65535u};
static volatile short ss[] = {-32767 - 1, -1, 0, 1, 32767, -300};
static u8 table[40];

static double twice(double v) { return v + v; }

void main(void) {
  u8 i;
  double d;
  float f;
  u8 *p = &table[0], *q = &table[37];
  for (i = 0; i < 6; i++) {
    d = us[i];
    CHECK32((i32)d);
    f = us[i];
    CHECK32((i32)f);
    d = ss[i];
    CHECK32((i32)d);
    f = ss[i];
    CHECK32((i32)f);
    CHECK32((i32)twice(us[i]));
    CHECK32((i32)twice(ss[i]));
  }
  d = q - p;
  CHECK16((i16)d);
  f = p - q;
  CHECK16((i16)f);
  done();
}
