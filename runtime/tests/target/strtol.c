/* strtol, atol and atoi on the target against the host C library over the
   cases of numcases.h: strtol's value (4 bytes) and the length it read (1
   byte); atol's value; atoi's on the cases within 16 bits. */
#include <stdlib.h>
#include "e2e.h"
#include "numcases.h"

/* Three texts for atol, then five for atoi (within 16 bits). */
char longs[] = "  -2147483647\0+123456789x\0" "0x10\0" "-32768\0" "32767\0 \t+077\0-\0" "12a3";

void main(void)
{
  char *end, *s = texts;
  int base;
  u8 i;
  for (i = 0; i < N_CASES; i++) {
    base = bases[i];
    CHECK32(strtol(s, &end, base));
    CHECK8(end - s);
    s = next_text(s);
  }
  s = longs;
  CHECK32(atol(s));
  s = next_text(s);
  CHECK32(atol(s));
  s = next_text(s);
  CHECK32(atol(s));
  s = next_text(s);
  for (i = 0; i < 5; i++) {
    CHECK16(atoi(s));
    s = next_text(s);
  }
  done();
}
