/* A program's own variadic wrapper around vsprintf, marked with the pragma
 * printf_check: the literal formats of its calls are read where it is
 * called, and its own format handed to vsprintf adds nothing, so the
 * library's printf holds exactly the conversions of those formats and of
 * sprintf's "%d" (decimal, long, fixed-point, lower-case hexadecimal,
 * strings, flags, widths, precisions); each prints as on the host. An
 * unmarked wrapper builds it with every conversion (pfwrapper.c). */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include "e2e.h"

static char buf[24];

#pragma printf_check(note) const
static void note(const char *f, ...) {
  va_list a;
  va_start(a, f);
  vsprintf(buf, f, a);
  va_end(a);
}

static void check_text(const char *s, u8 n) {
  u8 k;
  for (k = 0; k < n; k++) CHECK8(s[k]);
}

void main(void) {
  memset(buf, 0x55, sizeof buf);
  sprintf(buf, "%d", 42);
  check_text(buf, 4);
  memset(buf, 0x55, sizeof buf);
  note("%x|%ld", 0xBEEF, -70000L);
  check_text(buf, 14);
  memset(buf, 0x55, sizeof buf);
  note("%5.1f", 3.25);
  check_text(buf, 7);
  memset(buf, 0x55, sizeof buf);
  note("%-5s|%+04d", "ab", 7);
  check_text(buf, 12);
  done();
}
