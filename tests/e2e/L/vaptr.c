/* Pointers passed past a variadic function's named parameters are read by
 * va_arg with one class: members of records the program fills only with
 * string literals (1-byte pointers to the small constants) given to
 * sprintf's %s, from a const table and from a record in RAM, beside RAM
 * strings and numbers; a variadic function of the program's own reading
 * const char pointers, given literals through record members, RAM arrays
 * and program-memory tables alike. The member went into the parameter block
 * as one byte while va_arg read two: sprintf wrote nothing or ran on
 * (a peer compiler's regression tests, snprintf). */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include "e2e.h"

struct item {
  const char *name;
  u8 code;
};
struct pair {
  char *arg;
  char *fmt;
};

static const struct item items[] = {{"abcd", 1}, {"xy", 2}, {"", 3}};
static struct item ram_items[2] = {{"mnop", 4}, {"q", 5}};
static const struct pair pairs[] = {{"abcd", "%s"}, {"abcd", "%5s"}, {"abcd", "%-5s|"}, {"abcd", "%.2s"}};
static char ram_text[6] = "ram";
static volatile u8 sel = 1;

static void check_text(const char *s, u8 n) {
  u8 k;
  for (k = 0; k < n; k++) CHECK8(s[k]);
}

/* The program's own variadic function: the total length of n strings. */
static u16 total(u8 n, ...) {
  va_list ap;
  u16 sum = 0;
  va_start(ap, n);
  while (n--) sum += (u16)strlen(va_arg(ap, const char *));
  va_end(ap);
  return sum;
}

void main(void) {
  char buf[24];
  u8 i;
  for (i = 0; i < 3; i++) {
    memset(buf, 0x55, sizeof buf);
    CHECK8(sprintf(buf, "<%s>", items[i].name));
    check_text(buf, 8);
  }
  memset(buf, 0x55, sizeof buf);
  sprintf(buf, "%s-%d-%s", items[sel].name, items[sel].code, ram_text);
  check_text(buf, 12);
  memset(buf, 0x55, sizeof buf);
  sprintf(buf, "%s/%s", ram_items[0].name, ram_items[sel].name);
  check_text(buf, 8);
  for (i = 0; i < 4; i++) {
    memset(buf, 0x55, sizeof buf);
    sprintf(buf, pairs[i].fmt, pairs[i].arg);
    check_text(buf, 8);
  }
  CHECK16(total(3, items[0].name, ram_text, items[sel].name));
  CHECK16(total(2, "literal", ram_items[1].name));
  done();
}
