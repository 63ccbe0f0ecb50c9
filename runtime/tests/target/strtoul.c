/* strtoul on the target against the host C library over the cases of
   numcases.h: the value (4 bytes) and the length read (1 byte). */
#include <stdlib.h>
#include "e2e.h"
#include "numcases.h"

void main(void)
{
  char *end, *s = texts;
  int base;
  u8 i;
  for (i = 0; i < N_CASES; i++) {
    base = bases[i];
    CHECK32(strtoul(s, &end, base));
    CHECK8(end - s);
    s = next_text(s);
  }
  done();
}
