/* div, ldiv, abs and labs on the target against the host C library, over
   every sign combination and the extremes that have a result; rand and
   srand against the sequence a 32-bit generator of the same recurrence
   gives on the host (the host's own rand is another generator). */
#include <stdlib.h>
#include "e2e.h"

#ifndef E2E_TARGET
/* The host's int and long are wider: their results are brought to the
   target's widths by the CHECK macros. The generator is the portable one of
   the C standard's example, with a 32-bit state. */
static uint32_t state = 1;
static int rand15(void)
{
  state = state * 1103515245u + 12345u;
  return (int)((state >> 16) & 0x7FFF);
}
static void srand15(unsigned s) { state = s & 0xFFFF; }
#define rand rand15
#define srand srand15
#endif

static i16 ints[][2] = {
  { 7, 2 }, { -7, 2 }, { 7, -2 }, { -7, -2 }, { 0, 5 }, { 1, 1 }, { 32767, -1 }, { -32767, 32767 },
  { -32768, 1 }, { -32768, 3 }, { 100, 7 }, { -100, 7 },
};
static i32 longs[][2] = {
  { 7, 2 }, { -7, 2 }, { 7, -2 }, { -7, -2 }, { 2147483647L, -1 }, { -2147483647L - 1, 3 },
  { 1000000007L, 65536L }, { -1000000007L, 65536L }, { 123456789L, -1000L },
};

void main(void)
{
  u8 i;
  int x, y;
  long lx, ly;
  div_t d;
  ldiv_t l;
  for (i = 0; i < sizeof ints / sizeof ints[0]; i++) {
    x = ints[i][0];
    y = ints[i][1];
    d = div(x, y);
    CHECK16(d.quot);
    CHECK16(d.rem);
  }
  for (i = 0; i < sizeof longs / sizeof longs[0]; i++) {
    lx = longs[i][0];
    ly = longs[i][1];
    l = ldiv(lx, ly);
    CHECK32(l.quot);
    CHECK32(l.rem);
  }
  CHECK16(abs(0));
  CHECK16(abs(-1));
  CHECK16(abs(32767));
  CHECK16(abs(-32767));
  CHECK32(labs(-1L));
  CHECK32(labs(-2147483647L));
  CHECK32(labs(65536L));
  for (i = 0; i < 8; i++) CHECK16(rand());
  srand(12345u);
  for (i = 0; i < 8; i++) CHECK16(rand());
  srand(1);
  CHECK16(rand());
  done();
}
