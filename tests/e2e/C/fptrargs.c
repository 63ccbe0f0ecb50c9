/* Calls through function pointers pass pointer arguments in the class and
 * size the target's parameter has: a parameter given only string literals
 * through the pointer is a 1-byte pointer to the small constants, the first
 * arriving in wreg; the pointer's function type declares 2-byte pointers.
 * Pointers held in globals, set in initialisers and by assignment, with
 * the pointer argument first, second and third. */
#include "e2e.h"

u8 ram[4] = {7, 8, 9, 10};
u8 first(const char *s) { return s[1]; }
u8 second(const char *s, u8 k) { return s[k]; }
u8 third(u8 k, const u8 *p, const char *s) { return s[k] + p[k]; }
u16 both(const char *a, const char *b) { return a[0] * 256u + b[1]; }
u8 (*fp)(const char *) = first;
u8 (*gp)(const char *, u8);
u8 (*hp)(u8, const u8 *, const char *);
u16 (*bp)(const char *, const char *);

void main(void) {
  u8 i;
  gp = second;
  hp = third;
  bp = both;
  CHECK8(fp("abc"));
  CHECK8(gp("xyz", 2));
  CHECK8(hp(1, ram, "pq"));
  CHECK16(bp("Mx", "nO"));
  for (i = 0; i < 3; i++) CHECK8(gp("klm", i));
  CHECK8(hp(2, ram + 1, "rst"));
  done();
}
