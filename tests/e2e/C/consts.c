/* Constants and addresses: wide character constants keep their whole 16-bit
 * value (L'\400' is 256); stores and reads at absolute addresses written as
 * casts (0xA0, a word at 0x1A0); elements of 2- and 4-byte arrays and of
 * a 5-byte record array indexed by a byte whose product with the element
 * size passes 255 (a 3-byte array of 255 bytes), read and written, through
 * the array and a pointer; pointers into string literals returned by the
 * functions given them; initialised arrays and records of such pointers. */
#include "e2e.h"

#ifdef E2E_TARGET
#define AT8(a) (*(volatile u8 *)(a))
#define AT16(a) (*(volatile u16 *)(a))
#else
static volatile u8 ram[0x600];
#define AT8(a) (ram[a])
#define AT16(a) (*(volatile u16 *)&ram[a])
#endif

struct rec {
  u8 tag;
  u16 lo;
  i16 hi;
};

u16 w[130];
u24 t[85];
u32 l[66];
struct rec r[53];
volatile u8 seven = 7;
/* Initialised RAM data holding pointers into string literals: laid out with
   the pointers' own class (1 byte into the small constants here), so the
   member after one and the elements read back as written. */
const char *names[3] = {"ab", "cde", "f"};
struct tagged {
  const char *s;
  u8 n;
  u16 w;
} tag = {"xyz", 5, 0x1234};

static void put(u8 v) { AT8(0xA0) = v; }

/* Pointers into string literals returned by the functions given them: the
   result has the class of what the function returns (a 1-byte pointer into
   the small constants here), so it compares equal to the caller's own. */
static const char *skip1(const char *p) { p++; return p; }
static const char *field(int tab, const char *ptr, const char *lim) {
  while (ptr < lim && *ptr != tab) ++ptr;
  if (ptr < lim) ++ptr;
  return ptr;
}

static u16 sum16(const u16 *p, u8 n) {
  u16 s = 0;
  u8 i;
  for (i = 0; i < n; i++) s += p[i];
  return s;
}

void main(void)
{
  u8 i, x = seven;
  i8 k;
  CHECK16(L'\400');
  CHECK16(L'\x1234');
  CHECK16(L'\377');
  CHECK16(L'a');
  CHECK16(L'\0');
  CHECK16(L'\xffff');
  AT8(0xA0) = x;
  CHECK8(AT8(0xA0));
  put(U8(x + 1));
  CHECK8(AT8(0xA0));
  AT8(0xA0) += x;
  CHECK8(AT8(0xA0));
  AT16(0x1A0) = 0x1234;
  CHECK8(AT8(0x1A1));
  CHECK16(AT16(0x1A0));
  for (i = 0; i < 130; i++) w[i] = U16(i * 3 + 1);
  for (i = 0; i < 85; i++) t[i] = U24((u32)i * 70001u);
  for (i = 0; i < 66; i++) l[i] = (u32)i * 100000007u;
  for (i = 0; i < 53; i++) {
    r[i].tag = i;
    r[i].lo = U16(i * 1000u);
    r[i].hi = I16(-i);
  }
  i = 129;
  CHECK16(w[i]);
  w[i] = 0xBEEF;
  CHECK16(w[129]);
  CHECK16(w[i - 1]);
  i = 84;
  CHECK24(t[i]);
  t[i] += 5;
  CHECK24(t[84]);
  i = 65;
  CHECK32(l[i]);
  l[i] ^= 0xFFFF0000u;
  CHECK32(l[65]);
  i = 52;
  CHECK8(r[i].tag);
  CHECK16(r[i].lo);
  CHECK16(r[i].hi);
  r[i].lo = 0x5555;
  CHECK16(r[52].lo);
  k = 100;
  CHECK16(w[k + 30]);
  CHECK16(sum16(w + 80, 50));
  {
    const char *e = "", *s = ":ab;cd";
    CHECK8(skip1(e) == e + 1);
    CHECK8(field(';', s, s + 6) == s + 4);
    CHECK8(*field(';', s, s + 6));
    CHECK8(field('x', s, s + 3) == s + 3);
  }
  CHECK8(names[0][1]);
  CHECK8(names[1][2]);
  CHECK8(names[2][0]);
  CHECK8(tag.s[2]);
  CHECK8(tag.n);
  CHECK16(tag.w);
  done();
}
