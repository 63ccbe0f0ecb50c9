/* Switch strategies chosen by #pragma switch: under "direct" every switch
 * gets a jump table, however sparse its cases (one-byte, two-byte and
 * signed selectors, a negative lowest case, a case at 255); under "simple"
 * and "search" the same sparse cases are a compare chain, as under "auto",
 * where a dense run still gets a table. Each selector runs over values
 * inside, between and outside the cases (the default). The test script
 * reads the strategy of each function from the assembly. */
#include "e2e.h"

#pragma switch direct
static u8 d_sparse(u8 v)
{
  switch (v) {
    case 1: return 10;
    case 50: return 20;
    case 200: return 30;
    case 255: return 40;
  }
  return 99;
}

static u8 d_signed(i8 v)
{
  switch (v) {
    case -100: return 1;
    case -3: return 2;
    case 7: return 3;
    case 90: return 4;
    default: return 5;
  }
}

static u8 d_word(u16 v)
{
  switch (v) {
    case 2: return 11;
    case 300: return 12;
    case 1000: return 13;
    case 40000u: return 14;
    default: return 15;
  }
}

#pragma switch simple
static u8 s_sparse(u8 v)
{
  switch (v) {
    case 1: return 10;
    case 50: return 20;
    case 200: return 30;
    case 255: return 40;
  }
  return 99;
}

#pragma switch search
static u8 r_sparse(u8 v)
{
  switch (v) {
    case 1: return 10;
    case 50: return 20;
    case 200: return 30;
    case 255: return 40;
  }
  return 99;
}

#pragma switch auto
static u8 a_sparse(u8 v)
{
  switch (v) {
    case 1: return 10;
    case 50: return 20;
    case 200: return 30;
    case 255: return 40;
  }
  return 99;
}

static u8 a_dense(u8 v)
{
  switch (v) {
    case 0: return 1; case 1: return 2; case 2: return 3; case 3: return 4;
    case 4: return 5; case 5: return 6; case 6: return 7; case 7: return 8;
    case 8: return 9; case 9: return 10; case 10: return 11; case 11: return 12;
    case 12: return 13; case 13: return 14; case 14: return 15; case 15: return 16;
    case 16: return 17; case 17: return 18; case 18: return 19; case 19: return 20;
    default: return 0;
  }
}

static const u8 probes[] = { 0, 1, 2, 7, 11, 49, 50, 51, 199, 200, 254, 255 };
static const i8 sprobes[] = { -128, -100, -99, -3, 0, 7, 89, 90, 127 };
static const u16 wprobes[] = { 0, 2, 3, 300, 301, 556, 1000, 1256, 40000u, 39999u, 65535u };

void main(void)
{
  u8 i;
  for (i = 0; i < sizeof probes; i++) {
    CHECK8(d_sparse(probes[i]));
    CHECK8(s_sparse(probes[i]) ^ r_sparse(probes[i]) ^ a_sparse(probes[i]));
    CHECK8(a_dense(probes[i]));
  }
  for (i = 0; i < sizeof sprobes; i++) CHECK8(d_signed(sprobes[i]));
  for (i = 0; i < sizeof wprobes / sizeof wprobes[0]; i++) CHECK8(d_word(wprobes[i]));
  done();
}
