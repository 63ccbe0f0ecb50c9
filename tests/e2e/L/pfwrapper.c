/* A program's own variadic wrappers around vsprintf and vprintf: the formats
 * reach the library as a variable, so the library's printf must hold every
 * conversion they may ask for. Beside them the program calls sprintf with a
 * literal "%d", which alone would build the library's printf with decimal
 * integers only: "%ld %f" through the wrapper printed "ld f". A wrapper
 * marked with the pragma printf_check has its calls' formats read instead
 * (pfmarked.c). */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include "e2e.h"

static char buf[24];
static char out[24];
static u8 n_out;

void putch(char c) {
  if (n_out < sizeof out) out[n_out++] = c;
}

static void say(const char *f, ...) {
  va_list a;
  va_start(a, f);
  vsprintf(buf, f, a);
  va_end(a);
}

static void put(const char *f, ...) {
  va_list a;
  va_start(a, f);
#ifdef E2E_TARGET
  vprintf(f, a);
#else
  {
    char t[24];
    int n = vsprintf(t, f, a);
    memcpy(out, t, n);
  }
#endif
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
  say("%ld %f", 123456L, 2.5);
  check_text(buf, 18);
  memset(buf, 0x55, sizeof buf);
  say("%-5s|%+04d", "ab", 7);
  check_text(buf, 14);
  memset(out, 0x55, sizeof out);
  put("%lu:%c%%", 4000000000UL, 'z');
  check_text(out, 16);
  done();
}
