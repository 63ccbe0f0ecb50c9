/* Stage E: switch on two-byte selectors: cases that share a high byte and
   cases that do not, negative signed cases, unsigned cases above 32767, a
   dense run spanning 130 values (a jump table) and the default label. */
#include "e2e.h"

static u8 sw16(i16 v) {
  switch (v) {
    case -300: return 1;
    case -1: return 2;
    case 0: return 3;
    case 1: return 4;
    case 255: return 5;
    case 256: return 6;
    case 1000: return 7;
    case 32767: return 8;
    case -32768: return 9;
    default: return 10;
  }
}

static u8 swu16(u16 v) {
  switch (v) {
    case 5: return 1;
    case 40000u: return 2;
    case 65535u: return 3;
    case 0x1205: return 4;
    default: return 0;
  }
}

/* A dense run over 130 values: a table, with every case its own result. */
static u8 wide(u8 v) {
  switch (v) {
    case 0: return 11; case 1: return 12; case 2: return 13; case 3: return 14;
    case 4: return 15; case 5: return 16; case 6: return 17; case 7: return 18;
    case 8: return 19; case 9: return 20; case 10: return 21; case 11: return 22;
    case 12: return 23; case 13: return 24; case 14: return 25; case 15: return 26;
    case 16: return 27; case 17: return 28; case 18: return 29; case 19: return 30;
    case 20: return 31; case 21: return 32; case 22: return 33; case 23: return 34;
    case 24: return 35; case 25: return 36; case 26: return 37; case 27: return 38;
    case 28: return 39; case 29: return 40; case 30: return 41; case 31: return 42;
    case 32: return 43; case 33: return 44; case 34: return 45; case 35: return 46;
    case 36: return 47; case 37: return 48; case 38: return 49; case 39: return 50;
    case 64: return 51; case 65: return 52; case 66: return 53; case 67: return 54;
    case 100: return 55; case 101: return 56; case 102: return 57; case 103: return 58;
    case 126: return 59; case 127: return 60; case 128: return 61; case 129: return 62;
    default: return 99;
  }
}

void main(void) {
  static i16 probes[] = {-300, -299, -1, 0, 1, 2, 255, 256, 257, 1000, 999, 32767, -32768, -32767};
  static u16 uprobes[] = {5, 6, 40000u, 39999u, 65535u, 0x1205, 0x1206, 0x0205};
  u8 i;
  for (i = 0; i < sizeof probes / sizeof probes[0]; i++) CHECK8(sw16(probes[i]));
  for (i = 0; i < sizeof uprobes / sizeof uprobes[0]; i++) CHECK8(swu16(uprobes[i]));
  /* The selector read through an FSR: copied before its bytes are compared. */
  for (i = 0; i < sizeof uprobes / sizeof uprobes[0]; i++) {
    switch (uprobes[i]) {
      case 5: CHECK8(21); break;
      case 40000u: CHECK8(22); break;
      case 0x1205: CHECK8(23); break;
      default: CHECK8(24);
    }
  }
  for (i = 0; i < 135; i += 3) CHECK8(wide(i));
  CHECK8(wide(129));
  CHECK8(wide(130));
  CHECK8(wide(255));
  done();
}
