/* CHAR_MIN and CHAR_MAX of <limits.h> agree with what plain char holds:
 * the driver makes plain char unsigned, and limits.h gave -128 and 127
 * there, so a program testing `#if CHAR_MIN >= 0` took the signed branch and
 * `c <= CHAR_MAX` failed for a char of 200. Each check is 1 when the header
 * and the compiler agree, whichever way char goes (the host's is signed). */
#include <limits.h>
#include "e2e.h"

static volatile char v = (char)200;
static volatile char w = (char)100;

void main(void) {
  char c = (char)-1;
  CHECK8(CHAR_MIN == (c < 0 ? SCHAR_MIN : 0));
  CHECK8(CHAR_MAX == (c < 0 ? SCHAR_MAX : UCHAR_MAX));
  CHECK8(v >= CHAR_MIN && v <= CHAR_MAX);
  CHECK8(w >= CHAR_MIN && w <= CHAR_MAX);
  CHECK16(CHAR_MAX - CHAR_MIN);
#if CHAR_MIN < 0
  CHECK8(v < 0);
  CHECK8(~'\200' == 127);
  CHECK8((int)c == -1);
#else
  CHECK8(v > 127);
  CHECK8(~'\200' == -129);
  CHECK8((int)c == 255);
#endif
  CHECK8('\200' == (char)'\200');
  CHECK8((char)CHAR_MAX == CHAR_MAX && (char)CHAR_MIN == CHAR_MIN);
  CHECK8((char)(CHAR_MAX + 1) == CHAR_MIN);
  done();
}
