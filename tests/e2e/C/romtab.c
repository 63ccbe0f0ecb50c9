/* Tables in program memory read through table reads: bytes, words and
 * longs indexed by variables, a const pointer stepping through a ROM
 * string, and a ROM lookup table of squares. */
#include "e2e.h"

const u8 squares[16] = { 0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121, 144, 169, 196, 225 };
const u16 powers[8] = { 1, 10, 100, 1000, 10000, 20000, 40000, 65535 };
const u32 big[4] = { 0x12345678, 0xFFFFFFFF, 0x80000000, 1000000000 };
const char text[] = "table read";

u8 rom_strlen(const char *s)
{
  u8 n = 0;
  while (*s++)
    n++;
  return n;
}

u16 rom_sum(const u8 *p, u8 n)
{
  u16 s = 0;
  while (n--)
    s += *p++;
  return s;
}

void main(void)
{
  u8 i;
  u16 w = 0;
  u32 l = 0;
  for (i = 0; i < 16; i += 5)
    CHECK8(squares[i]);
  CHECK8(squares[15]);
  for (i = 0; i < 8; i++)
    w += powers[i];
  CHECK16(w);
  CHECK16(powers[i - 2]);
  for (i = 0; i < 4; i++)
    l ^= big[i];
  CHECK32(l);
  CHECK32(big[3]);
  CHECK8(rom_strlen(text));
  CHECK8(rom_strlen(text + 6));
  CHECK16(rom_sum(squares, 16));
  CHECK16(rom_sum(squares + 8, 4));
  CHECK8(text[4]);
  done();
}
