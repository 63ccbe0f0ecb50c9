/* 1-byte pointers to the small constants (parameters given only string
 * literals and a constant table) indexed by bytes and words of either sign,
 * stepped and walked: a 1-byte pointer plus an unsigned byte read the byte
 * after the pointer as its high byte. */
#include "e2e.h"
u8 byu8(const char *s, u8 k) { return s[k]; }
u8 byi8(const char *s, i8 k) { return s[k + 3]; }
u8 byu16(const char *s, u16 k) { return s[k]; }
u8 byi16(const char *s, i16 k) { return s[k + 2]; }
u16 wbyu8(const u16 *s, u8 k) { return s[k]; }
u8 step(const char *s, u8 k) { s += k; return *s; }
u8 walk(const char *s) { u8 n = 0; while (*s++) n++; return n; }
u8 last(const char *s, u8 k) { return *(s + k - 1); }
static const u16 wt[] = {1000, 2000, 3000};
void main(void) {
  CHECK8(byu8("xyz", 2));
  CHECK8(byi8("abcdef", -2));
  CHECK8(byu16("hello", 4));
  CHECK8(byi16("quite", -1));
  CHECK16(wbyu8(wt, 2));
  CHECK8(step("lmnop", 3));
  CHECK8(walk("four"));
  CHECK8(last("abc", 3));
  done();
}
