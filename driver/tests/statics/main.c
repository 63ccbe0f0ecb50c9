/* Three functions named pack in three modules (two static, one external) and the float core's static one:
   each call reaches its own. */
#include "e2e.h"
extern unsigned char fa(unsigned char v);
extern unsigned char fe(unsigned char v);
extern unsigned char fm(float a, float b);
static unsigned char pack(unsigned char x) { return (unsigned char)(x + 3); }
void main(void) {
  CHECK8(fa(1));
  CHECK8(fe(1));
  CHECK8(pack(1));
  CHECK8(fm(2.0, 3.5));
  done();
}
