/* Byte swaps and rotates of signed longs written as shifts, over every
 * shape of operand (byteswap.h). Signed, they are no rotates (the sign
 * fills what shifts right, here as on the host); the unsigned ones stopped
 * with 712 (byteswap32.c), these must agree with the host. */
#include "e2e.h"

#define T i32
#define W 32
#define MIX mix32
#define VAL0 0x12345678ul
#define VAL1 0xF00FA55Aul
#define VAL2 0x80000001ul
#define VAL3 0x000000FFul
#define FORMS(DO, x) DO(x, or16, OR, 16, 16) DO(x, rev16, REV, 16, 16) DO(x, add16, ADD, 16, 16) \
  DO(x, xor16, XOR, 16, 16) DO(x, or8, OR, 8, 24) DO(x, or24, OR, 24, 8) DO(x, rot1, OR, 1, 31) \
  DO(x, rot4, OR, 4, 28) DO(x, ror1, REV, 31, 1)
#define FEW(DO, x) DO(x, or16, OR, 16, 16) DO(x, or8, OR, 8, 24)
#include "byteswap.h"

void main(void)
{
  run_all();
  done();
}
