/* Byte swaps and rotates of unsigned words written as shifts, over every
 * shape of operand (byteswap.h): `g.b = (g.b << 8) | (g.b >> 8)` of a
 * member, an element or an object through a pointer stopped with 712. */
#include "e2e.h"

#define T u16
#define W 16
#define MIX mix16
#define VAL0 0x12A5u
#define VAL1 0xF00Fu
#define VAL2 0x8001u
#define VAL3 0x00FFu
#define FORMS(DO, x) DO(x, or8, OR, 8, 8) DO(x, rev8, REV, 8, 8) DO(x, add8, ADD, 8, 8) DO(x, xor8, XOR, 8, 8) \
  DO(x, rot1, OR, 1, 15) DO(x, rot4, OR, 4, 12) DO(x, ror1, REV, 15, 1)
#define FEW(DO, x) DO(x, or8, OR, 8, 8) DO(x, rot1, OR, 1, 15)
#include "byteswap.h"

void main(void)
{
  run_all();
  done();
}
