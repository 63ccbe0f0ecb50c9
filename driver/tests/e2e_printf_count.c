/* The count sprintf returns, wherever the program uses it: assigned, tested
 * in a condition, passed as an argument, returned by a function, chosen by ?:
 * and compared; a call whose count is dropped (a statement, a cast to void,
 * the left side of a comma) still writes its text. The program takes the
 * count only because it uses it: built by the driver, run in gpsim against
 * the host's sprintf. */
#include <stdio.h>
#include "e2e.h"

#ifdef E2E_TARGET
/* The formatting engine also writes through putch (printf); sprintf never
   calls it, but the program supplies it as every printf user does. */
void putch(char c)
{
  (void)c;
}
#endif

char buf[32];
int n;

static u8 twice(int k) { return (u8)(2 * k); }

static int count_of(int v) { return sprintf(buf, "%d", v); }

static u8 text_sum(void)
{
  u8 i, s = 0;
  for (i = 0; buf[i]; i++) s = (u8)(s + buf[i]);
  return s;
}

void main(void)
{
  int k;
  n = sprintf(buf, "%d", 123);
  CHECK8(n);
  CHECK8(text_sum());
  CHECK8(sprintf(buf, "%x-%u", 0xBEEFu, 7u));
  CHECK8(twice(sprintf(buf, "[%5d]", -42)));
  CHECK8(count_of(-32767));
  CHECK8(count_of(0));
  if (sprintf(buf, "%s", "abc") == 3) CHECK8(1); else CHECK8(2);
  k = n > 2 ? sprintf(buf, "%ld", 123456789L) : 0;
  CHECK8(k);
  k = (n = 1, sprintf(buf, "%c%c", 'x', 'y'));
  CHECK8(k);
  CHECK8(n);
  sprintf(buf, "%d", 9876);
  CHECK8(text_sum());
  (void)sprintf(buf, "%u", 4321u);
  CHECK8(text_sum());
  sprintf(buf, "%d", 5), n = 9;
  CHECK8(text_sum());
  CHECK8(n);
  done();
}
