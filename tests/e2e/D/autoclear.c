/* Autos given fewer values than they hold: the rest reads 0 even where
 * another function left its bytes in the compiled stack. Objects of up to
 * eight bytes are cleared byte by byte, up to 255 by a counted loop, larger
 * ones by a pointer run to their end: each size at and beside those limits,
 * arrays, records and a string, some lying across a bank boundary. */
#include "e2e.h"

struct R9 {
  u8 a;
  u8 b[8];
};
struct R266 {
  u16 head;
  u8 body[258];
  u16 tail;
};

/* Fills the bytes the autos of the functions below take next. */
static void dirty(u16 k)
{
  u8 junk[262];
  u16 i;
  for (i = 0; i < sizeof junk; i++)
    junk[i] = (u8)(0xE1 + i);
  CHECK8(junk[k]);
}

/* The sum and the xor of n bytes, and the last nonzero one's place. */
static void sums(const u8 *p, u16 n)
{
  u16 s = 0, last = 0xFFFF, i;
  u8 x = 0;
  for (i = 0; i < n; i++) {
    s += p[i];
    x ^= p[i];
    if (p[i]) last = i;
  }
  CHECK16(s);
  CHECK8(x);
  CHECK16(last);
}

static void small(u8 k)
{
  u8 a8[8] = {k};
  u8 a9[9] = {1, k};
  struct R9 r = {k, {0x12, 0x34}};
  char s[12] = "ok";
  sums(a8, sizeof a8);
  sums(a9, sizeof a9);
  sums((const u8 *)&r, sizeof r);
  sums((const u8 *)s, sizeof s);
}

static void middle(u8 k)
{
  u8 a255[255] = {k, 2, 3};
  a255[254] ^= 1;
  sums(a255, sizeof a255);
}

static void large(u8 k)
{
  u8 a256[256] = {k};
  a256[255] ^= k;
  sums(a256, sizeof a256);
}

static void record(u8 k)
{
  struct R266 r = {0xBEEF, {1, k}};
  r.tail ^= 0x55;
  sums((const u8 *)&r, sizeof r);
}

int main(void)
{
  dirty(70);
  small(7);
  dirty(140);
  middle(9);
  dirty(210);
  large(11);
  dirty(261);
  record(12);
  done();
  return 0;
}
