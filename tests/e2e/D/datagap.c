/* Initialised pointers in the initialised-data block beside large records:
 * NPAD (datagap.sh builds 76 to 88) shifts the block so that, for some NPAD,
 * a pointer would cross from one bank into the next. Stores through
 * pointers to pointers (**ppp = &l), reads through them, and a pointer to a
 * byte of an array; the 25-byte records fill the banks around them. */
#include "e2e.h"

#ifndef NPAD
#define NPAD 86
#endif

struct rec { u32 f0; i32 a; u32 b; i8 c; u32 d; i32 e; u32 f; };
struct wrap { struct rec r; } w1, w2, w3, w4[2];
struct { u32 n; } cnt;
i8 bytes[5];
i8 *bp = &bytes[1];
volatile i32 v10, v60;
i32 *p70 = &v60;
i32 **pp69 = &p70;
i8 b144;
volatile struct rec r263[4], r465[4];
volatile i8 small[6];
int *ip[5];
int **ipp = &ip[0];
i32 ***ppp = &pp69;
volatile struct rec r510[2];
int word;
u8 pad[NPAD];

static i32 *bump(i8 *p)
{
  *p += 3;
  return (i32 *)&v60;
}

static u32 add(u32 a, u32 b) { return a + b; }

static void walk(void)
{
  i32 ***table[2][5] = {{&pp69}};
  i8 *lb = &b144;
  u32 l16[2];
  i32 l = 7;
  i16 s = 5;
  int i, j, k;
  for (i = 0; i < 2; i++) l16[i] = 1;
  for (i = 0; i < 2; i++, cnt.n++)
    for (j = 0; j < 2; j++, l16[0] = add(s, 3))
      for (k = 0; k < 2; k++, w2.r.f0 = 8)
        **ppp = &l;
  CHECK32(**pp69);
  CHECK32(l16[0]);
  CHECK8(table[0][0] == &pp69);
  for (i = 0; i < 2; i++, w1.r.f0++) {
    i32 **lp = &p70;
    *lp = bump(lb);
  }
  CHECK32(*p70);
  CHECK32(w4[1].r.f0);
}

void main(void)
{
  v60 = 11;
  walk();
  word = 0;
  CHECK8(b144);
  CHECK32(cnt.n);
  CHECK32(w2.r.f0);
  CHECK32(w1.r.f0);
  CHECK16(word);
  bytes[1] = 4;
  CHECK8(*bp + bytes[0] + small[2]);
  CHECK16(ip[1] == 0);
  CHECK16(*ipp == 0);
  CHECK32(r263[1].f0 + r465[2].f0 + r510[1].f0 + w3.r.f0 + v10 + pad[0]);
  done();
}
