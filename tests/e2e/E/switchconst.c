/* Switches whose selector is a constant: written as one, and a variable the
 * program never assigns after its initial value (its value known to the
 * whole program): each takes its case, or the default when none matches,
 * on 1-, 2- and 4-byte selectors. */
#include "e2e.h"

static i16 which = 3;
static u8 small = 7;
static i32 wide = -70000L;

static u8 pick16(void)
{
  switch (which) {
    case 0: return 10;
    case 1: return 11;
    case 3: return 13;
  }
  return 99;
}

static u8 pick8(void)
{
  switch (small % 4 % 3) {
    case 0: return 20;
    case 1: return 21;
    default: return 29;
  }
}

static u8 pick32(void)
{
  switch (wide) {
    case -70000L: return 30;
    case 70000L: return 31;
    default: return 39;
  }
}

void main(void)
{
  u8 r = 0;
  switch (2) {
    case 1: r = 1; break;
    case 2: r = 2; break;
    default: r = 3;
  }
  CHECK8(r);
  switch (5) {
    case 1: r = 1; break;
    default: r = 4;
  }
  CHECK8(r);
  switch (9) {
    case 1: r = 5;
  }
  CHECK8(r);
  CHECK8(pick16());
  CHECK8(pick8());
  CHECK8(pick32());
  done();
}
