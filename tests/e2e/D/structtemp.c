/* Records wider than four bytes copied whole through pointers, the source
 * read into a temporary first (its members volatile, or the source the
 * target itself) while the target's address is worked out through a pointer
 * of its own: `**d = **s` with s a volatile pointer to a pointer. The copy's
 * temporary took the frame's first bytes, but only its first four were kept
 * from the target's address, which was loaded over bytes 4 and 5 (csmith
 * seed 3150). Records of 16, 10, 7 and 30 bytes, into themselves and into
 * another record, and by a computed index. */
#include "e2e.h"

struct S16 {
  volatile i32 f0;
  i8 f1;
  u32 f2;
  volatile u32 f3;
  volatile u8 f4;
  i16 f5;
};

struct S10 {
  u8 a;
  volatile u16 b;
  u32 c;
  i8 d[3];
};

struct S7 {
  volatile u8 k[7];
};

struct S30 {
  volatile u16 w[15];
};

struct S16 g16 = {2, -46, 0xD65A0D80UL, 0x1D0131B4UL, 0xE5, 0x4E50};
struct S16 h16 = {-7, 5, 0x01020304UL, 0xA0B0C0D0UL, 0x11, -3};
struct S16 *p16 = &g16;
struct S16 *q16 = &h16;
struct S16 **volatile vs16 = &p16;
struct S16 **d16 = &p16;
struct S16 **e16 = &q16;

struct S10 g10 = {9, 0xBEEF, 0x89ABCDEFUL, {1, -2, 3}};
struct S10 h10 = {4, 0x1234, 0x55AA55AAUL, {-9, 8, -7}};
struct S10 *p10[2] = {&g10, &h10};
struct S10 *volatile *volatile vs10 = &p10[0];

struct S7 g7 = {{1, 2, 3, 4, 5, 6, 7}};
struct S7 h7 = {{0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77}};
struct S7 *p7 = &g7;
struct S7 *q7 = &h7;
struct S7 **volatile vs7 = &p7;

struct S30 g30 = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFFFF}};
struct S30 h30 = {{0x1001, 0x2002, 0x3003, 0x4004, 0x5005, 0x6006, 0x7007, 0x8008, 0x9009, 0xA00A, 0xB00B, 0xC00C,
                   0xD00D, 0xE00E, 0xF00F}};
struct S30 *p30 = &g30;
struct S30 *q30 = &h30;
struct S30 **volatile vs30 = &q30;
struct S30 **d30 = &p30;

volatile u8 vk = 1;

static void check16(const struct S16 *s)
{
  CHECK32(s->f0);
  CHECK8(s->f1);
  CHECK32(s->f2);
  CHECK32(s->f3);
  CHECK8(s->f4);
  CHECK16(s->f5);
}

static void check10(const struct S10 *s)
{
  CHECK8(s->a);
  CHECK16(s->b);
  CHECK32(s->c);
  CHECK8(s->d[0]);
  CHECK8(s->d[1]);
  CHECK8(s->d[2]);
}

void main(void)
{
  u8 i, k = vk;
  /* Into itself, then from another record. */
  (**d16) = (**vs16);
  check16(&g16);
  (**e16) = (**vs16);
  check16(&h16);
  h16.f2 = 0x10203040UL;
  h16.f5 = 77;
  vs16 = &q16;
  (**d16) = (**vs16);
  check16(&g16);
  /* By a computed index on both sides. */
  (*p10[k]) = (*vs10[1 - k]);
  check10(&h10);
  g10.c = 0x0F0E0D0CUL;
  (*p10[k - 1]) = (*vs10[k]);
  check10(&g10);
  /* Seven and thirty bytes. */
  (*q7) = (**vs7);
  for (i = 0; i < 7; i++) CHECK8(h7.k[i]);
  (**d30) = (**vs30);
  for (i = 0; i < 15; i++) CHECK16(g30.w[i]);
  g30.w[3] = 0x3333;
  vs30 = &p30;
  (**d30) = (**vs30);
  for (i = 0; i < 15; i++) CHECK16(g30.w[i]);
  done();
}
