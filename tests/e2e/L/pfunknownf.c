/* Formats given to sprintf through a table, with double arguments alone:
 * the floating conversions take every flag and field ("%08.2f" lost its
 * zeros, "% .1f" its space); see pfunknown.c. */
#include <stdio.h>
#include <string.h>
#include "e2e.h"

struct fcase {
  double arg;
  const char *fmt;
};

static const struct fcase fcases[] = {
    {2.5, "%08.2f"}, {2.5, "% .1f"}, {-2.5, "%+.3e"}, {0.125, "%-8g|"}, {3.0, "%#.0f"}, {-0.75, "%+09.3f"},
};

static void check_text(const char *s, u8 n) {
  u8 k;
  for (k = 0; k < n; k++) CHECK8(s[k]);
}

void main(void) {
  char buf[24];
  u8 i;
  for (i = 0; i < sizeof fcases / sizeof fcases[0]; i++) {
    memset(buf, 0x55, sizeof buf);
    sprintf(buf, fcases[i].fmt, fcases[i].arg);
    check_text(buf, 12);
  }
  done();
}
