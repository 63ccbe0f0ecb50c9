/* Stage E: switch on four-byte selectors: cases in several upper-16-bit
   groups, negative values, the extremes and the default label. */
#include "e2e.h"

/* Each label returns its own number, so a selector that reaches the wrong case changes the value
   main hands to CHECK8. */
static u8 sw32(i32 v) {
  switch (v) {
    /* 2147483648 does not fit a 32-bit long, so the minimum is built by subtraction. */
    case -2147483647L - 1: return 1;
    case -70000L: return 2;
    case -1: return 3;
    case 0: return 4;
    case 7: return 5;
    case 65535L: return 6;
    case 65536L: return 7;
    case 100000L: return 8;
    case 2147483647L: return 9;
    default: return 10;
  }
}

static u8 swu32(u32 v) {
  switch (v) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 0x80000000UL: return 4;
    case 0xFFFFFFFFUL: return 5;
    default: return 6;
  }
}

void main(void) {
  CHECK8(sw32(-2147483647L - 1));
  CHECK8(sw32(-70000L));
  CHECK8(sw32(-69999L));
  CHECK8(sw32(-1));
  CHECK8(sw32(0));
  CHECK8(sw32(7));
  CHECK8(sw32(8));
  CHECK8(sw32(65535L));
  CHECK8(sw32(65536L));
  CHECK8(sw32(65537L));
  CHECK8(sw32(100000L));
  CHECK8(sw32(2147483647L));
  CHECK8(sw32(2147483646L));
  /* 0xFFFF0000 joins the upper half of -1 to the lower half of 0; matching neither whole, it
     returns 10. */
  CHECK8(sw32(-65536L));
  CHECK8(swu32(0));
  CHECK8(swu32(1));
  CHECK8(swu32(2));
  CHECK8(swu32(3));
  CHECK8(swu32(4));
  CHECK8(swu32(0x80000000UL));
  CHECK8(swu32(0xFFFFFFFFUL));
  CHECK8(swu32(0x7FFFFFFFUL));
  /* The low half equals case 1 but the upper half is not zero, so this returns 6. */
  CHECK8(swu32(0x00010001UL));
  done();
}
