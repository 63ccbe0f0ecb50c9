/* sprintf called through a function pointer: its formats are not seen where
 * it is called by name, so the library's printf must hold every conversion
 * (a "%d" through the pointer printed "d", "%.0f" nothing). */
#include "e2e.h"
#include <stdio.h>

char buf[12];
void f(int (*fp)(char *, const char *, ...)) { (*fp)(buf, "%d", 57); }
void g(int (*fp)(char *, const char *, ...)) { (*fp)(buf, "%.0f", 5.0); }
void h(int (*fp)(char *, const char *, ...)) { (*fp)(buf, "%x:%s", 0xBEEF, "ok"); }

void main(void) {
  u8 i;
  sprintf(buf, "%c", 'q');
  CHECK8(buf[0]); CHECK8(buf[1]);
  f(&sprintf);
  CHECK8(buf[0]); CHECK8(buf[1]); CHECK8(buf[2]);
  g(sprintf);
  CHECK8(buf[0]); CHECK8(buf[1]);
  h(&sprintf);
  for (i = 0; i < 8; i++) CHECK8(buf[i]);
  done();
}
