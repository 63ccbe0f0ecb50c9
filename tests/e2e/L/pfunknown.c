/* Formats sprintf is given through a table, which the compiler cannot read:
 * the library's printf is then built with every flag and field each
 * argument's conversions may take. The integer conversions were built
 * without '+' and the floating ones without ' ' and '0', so "%+6d" printed
 * "+6d" and "%08.2f" lost its zeros (a peer compiler's regression tests,
 * snprintf). Integers and longs here, floats in pfunknownf.c: each program's
 * own arguments choose its features. */
#include <stdio.h>
#include <string.h>
#include "e2e.h"

struct icase {
  int arg;
  const char *fmt;
};
struct lcase {
  long arg;
  const char *fmt;
};

static const struct icase icases[] = {
    {0xab, "%04x"}, {1234, "%+6d"}, {12345, "% d"}, {-1234, "%d"}, {1001, "%08i"},
    {101, "%-+8d"}, {01234, "%o(oct)"}, {-5, "%+*d"}, {77, "%#x"}, {65, "%c|%%"},
};
static const struct lcase lcases[] = {
    {-1234L, "%+6ld"}, {0x1000aL, "0x%02lX"}, {123456L, "% ld"}, {-7L, "%+08ld"},
};

static void check_text(const char *s, u8 n) {
  u8 k;
  for (k = 0; k < n; k++) CHECK8(s[k]);
}

void main(void) {
  char buf[24];
  u8 i;
  for (i = 0; i < sizeof icases / sizeof icases[0]; i++) {
    memset(buf, 0x55, sizeof buf);
    if (i == 7) sprintf(buf, icases[i].fmt, 6, icases[i].arg);
    else sprintf(buf, icases[i].fmt, icases[i].arg);
    check_text(buf, 10);
  }
  for (i = 0; i < sizeof lcases / sizeof lcases[0]; i++) {
    memset(buf, 0x55, sizeof buf);
    sprintf(buf, lcases[i].fmt, lcases[i].arg);
    check_text(buf, 10);
  }
  done();
}
