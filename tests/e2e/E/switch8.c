/* Stage E: state machines over switch on one-byte selectors: a dense
   unsigned run (a jump table), a sparse signed set (a compare chain) with
   negative cases, and the default label; a value stored before a switch
   and kept when no case matches. */
#include "e2e.h"

static u8 step(u8 state, u8 in) {
  switch (state) {
    case 0: return in ? 1 : 0;
    case 1: return U8(in + 2);
    case 2: return 3;
    case 3: return in & 1 ? 5 : 4;
    case 4: return 6;
    case 5: return 0;
    case 6: return 7;
    case 7: return 2;
    default: return 0xEE;
  }
}

static u8 sparse(i8 v) {
  switch (v) {
    case -128: return 1;
    case -5: return 2;
    case 0: return 3;
    case 17: return 4;
    case 127: return 5;
  }
  return 9;
}

/* A dense signed run through zero: a jump table whose lowest case is negative. */
static u8 around_zero(i8 v) {
  switch (v) {
    case -6: return 10; case -5: return 11; case -4: return 12; case -3: return 13;
    case -2: return 14; case -1: return 15; case 0: return 16; case 1: return 17;
    case 2: return 18; case 3: return 19; case 4: return 20; case 5: return 21;
    case 6: return 22; case 7: return 23; case 8: return 24; case 9: return 25;
    case 10: return 26; case 12: return 27;
    default: return 99;
  }
}

/* A value stored before the switch is returned when no case matches: the
   skipped goto of each compare reaches the next compare, so the store lives. */
static i16 kept(i8 x) {
  i16 y = 0;
  switch (x) {
    case 0: y = 1; break;
    case 1: y = 7; break;
    case 2: y = 2; break;
    case 98: y = 18; break;
    case -62: y = 19; break;
  }
  return y;
}

static i16 kept_default(i8 x) {
  i16 y = -3;
  switch (x) {
    case 5: y = 50; break;
    case 6: y = 60; break;
    default: break;
  }
  return y;
}

static u8 codes[6] = {3, 1, 4, 1, 5, 9};

void main(void) {
  i8 j;
  u8 s = 0;
  u8 i;
  for (i = 0; i < 12; i++) {
    s = step(s, i);
    CHECK8(s);
  }
  CHECK8(step(8, 0));
  CHECK8(step(200, 1));
  CHECK8(sparse(-128));
  CHECK8(sparse(-5));
  CHECK8(sparse(0));
  CHECK8(sparse(17));
  CHECK8(sparse(127));
  CHECK8(sparse(-1));
  CHECK8(sparse(16));
  for (j = -9; j < 14; j++) CHECK8(around_zero(j));
  /* A byte read through an FSR whose index was computed in wreg. */
  for (j = 0; j < 6; j++) {
    switch (codes[j]) {
      case 1: CHECK8(31); break;
      case 4: CHECK8(34); break;
      case 9: CHECK8(39); break;
      default: CHECK8(30);
    }
  }
  CHECK8(around_zero(-128));
  CHECK8(around_zero(127));
  CHECK16(kept(98));
  CHECK16(kept(97));
  CHECK16(kept(-62));
  CHECK16(kept(-61));
  CHECK16(kept(2));
  CHECK16(kept_default(6));
  CHECK16(kept_default(7));
  done();
}
