/* The shapes of D/initpad.c in program memory (const), as autos (given
 * their values by assignments) and as static locals: partly initialised arrays
 * padded with zeros (autos also where another function left its bytes),
 * unions whose first member is narrower than the union,
 * strings shorter than their array, braces left out; const autos whose
 * values are constants (a static) or not (an array of const pointers to
 * autos, a partly given array). */
#include "e2e.h"

struct T {
  u8 b[4];
  u8 n;
};
union U1 {
  i8 f0;
  i32 f1;
};
union U2 {
  i32 wide;
  u8 narrow;
};
union U3 {
  u8 c;
  u8 row[3];
};
struct S2 {
  u8 a;
  struct T in;
  u16 z;
};
struct S3 {
  u8 a[3];
  u16 b;
};
struct S4 {
  u8 a[3];
  u8 c;
};
struct SU {
  u8 a;
  union U1 u;
  u8 b;
};
struct BF {
  u8 x : 3;
  u8 y : 5;
  u8 arr[2];
  u8 z;
};

const struct T c_t1 = {{1, 2}, 7};
const struct T c_t2 = {"AB", 7};
const union U1 c_24[2] = {{-1}, {-1}};
const i32 c_28[2] = {-9, -9};
const union U2 c_u2[2] = {{0x11223344L}, {-2}};
const u8 c_m[3][4] = {{1}, {2, 3}, {4}};
const struct S2 c_s2 = {1, {{9}, 8}, 0x1234};
const struct S4 c_s4[2] = {1, 2, 3, 4, 5};
const char c_names[3][6] = {"ab", "cde", "f"};
const struct SU c_su = {1, {-1}, 2};

static void put(const u8 *p, u8 n)
{
  while (n--)
    CHECK8(*p++);
}

static void rec_s2(const struct S2 *p)
{
  CHECK8(p->a);
  put(p->in.b, 4);
  CHECK8(p->in.n);
  CHECK16(p->z);
}

/* Leaves its bytes in the compiled stack, where the autos of autos() lie
 * next: a value the initialiser leaves out must still read 0 there. */
static void dirty(void)
{
  volatile u8 junk[64];
  u8 i;
  for (i = 0; i < sizeof junk; i++)
    junk[i] = 0xEE;
}

static void autos(void)
{
  struct T at = {{1, 2}, 7};
  union U1 au[2] = {{-1}, {-1}};
  i32 al[2] = {-9, -9};
  struct S2 as = {1, {{9}, 8}, 0x1234};
  char an[2][4] = {"a", "bc"};
  static struct T st = {{3}, 4};
  static union U1 su_[2] = {{-3}, {-4}};
  static i32 sl = -7;
  u8 x = 5;
  u8 *px = &x;
  u8 **const aa[2] = {&px, &px};   /* const, its values known only as the block runs */
  const u8 ctab[] = {7, 8, 9};      /* const, all constants: a static */
  const u8 cpart[4] = {x};          /* const, partly given and not constant */
  put(at.b, 4);
  CHECK8(at.n);
  CHECK8(au[0].f0);
  CHECK8(au[1].f0);
  CHECK32(al[0]);
  CHECK32(al[1]);
  rec_s2(&as);
  put((const u8 *)an, 8);
  put(st.b, 4);
  CHECK8(st.n);
  put((const u8 *)su_, 8);
  CHECK32(sl);
  CHECK8(**aa[1]);
  put(ctab, 3);
  put(cpart, 4);
}

int main(void)
{
  put(c_t1.b, 4);
  CHECK8(c_t1.n);
  put(c_t2.b, 4);
  CHECK8(c_t2.n);
  put((const u8 *)c_24, 8);
  CHECK32(c_28[0]);
  CHECK32(c_28[1]);
  put((const u8 *)c_u2, 8);
  put(&c_m[0][0], 12);
  rec_s2(&c_s2);
  put((const u8 *)c_s4, 8);
  put((const u8 *)c_names, 18);
  CHECK8(c_su.a);
  CHECK32(c_su.u.f1);
  CHECK8(c_su.b);

  dirty();
  autos();
  done();
  return 0;
}
