/* Pointers that may point to RAM or to program memory: the same functions
 * read strings and tables from both, by a pointer, a pointer stepping on
 * and an index; a pointer chosen at run time reads bytes and words. */
#include "e2e.h"

const char rom_s[] = "in program memory";
const u8 rom_t[6] = { 1, 2, 3, 250, 128, 77 };
const u16 rom_w[3] = { 1000, 65535, 4660 };
char ram_s[10];
u8 ram_t[6];
u16 ram_w[3];

u8 mixed_len(const char *s)
{
  u8 n = 0;
  while (*s++)
    n++;
  return n;
}

u16 mixed_sum(const u8 *p, u8 n)
{
  u16 s = 0;
  while (n--)
    s += *p++;
  return s;
}

u8 pick(const u8 *p, u8 i)
{
  return p[i];
}

u16 word_at(const u16 *p, u8 i)
{
  return p[i];
}

void main(void)
{
  u8 i;
  const u8 *q;
  const u16 *w;
  for (i = 0; i < 9; i++)
    ram_s[i] = 'a' + i;
  ram_s[9] = 0;
  for (i = 0; i < 6; i++)
    ram_t[i] = 200 - 30 * i;
  ram_w[0] = 7;
  ram_w[1] = 40000;
  ram_w[2] = 513;
  CHECK8(mixed_len(rom_s));
  CHECK8(mixed_len(ram_s));
  CHECK8(mixed_len(rom_s + 8));
  CHECK8(mixed_len(ram_s + 3));
  CHECK16(mixed_sum(rom_t, 6));
  CHECK16(mixed_sum(ram_t, 6));
  CHECK8(pick(rom_t, 3));
  CHECK8(pick(ram_t, 1));
  CHECK8(pick(rom_t, 5));
  CHECK16(word_at(rom_w, 1));
  CHECK16(word_at(ram_w, 1));
  CHECK16(word_at(rom_w, 2));
  for (i = 0; i < 4; i++) {
    q = (i & 1) ? rom_t : ram_t;
    w = (i & 2) ? rom_w : ram_w;
    CHECK8(*q);
    CHECK8(q[i]);
    CHECK16(*w);
  }
  done();
}
