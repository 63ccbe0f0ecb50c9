/* Initial values of aggregates given fewer values than they hold: a partly
 * initialised array member is padded with zeros, so the members after it and
 * the objects after it in the data block keep their places. Arrays of
 * arrays, records in records, unions whose first member is narrower than the
 * union (and unions whose first member is the widest), strings shorter than
 * their array, braces left out, in RAM and in program memory (const), as
 * globals, static locals and autos. */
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

struct T t1 = {{1, 2}, 7};
struct T t2 = {"AB", 7};
u8 after_t = 0x5A;
union U1 g_24[2] = {{-1}, {-1}};
i32 g_28[2] = {-9, -9};
union U2 g_u2[2] = {{0x11223344L}, {-2}};
union U3 g_u3[2] = {{5}, {6}};
union U2 g_u2d[2][3] = {{{0x01020304L}, {0}}, {{-1}}};
u16 after_u = 0xBEEF;
u8 m[3][4] = {{1}, {2, 3}, {4}};
u16 mw[2][3] = {{0x101}, {0x202, 0x303}};
u8 mo[][3] = {{1}, {2, 3}};
struct S2 s2 = {1, {{9}, 8}, 0x1234};
struct S3 s3 = {1, 2, 3, 0x4455};
struct S4 s4[2] = {1, 2, 3, 4, 5};
char names[3][6] = {"ab", "cde", "f"};
struct SU su = {1, {-1}, 2};
struct BF bf = {1, 2, {3}, 4};
u8 last = 0xA5;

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

int main(void)
{
  put(t1.b, 4);
  CHECK8(t1.n);
  put(t2.b, 4);
  CHECK8(t2.n);
  CHECK8(after_t);
  put((const u8 *)g_24, 8);
  CHECK32(g_28[0]);
  CHECK32(g_28[1]);
  put((const u8 *)g_u2, 8);
  put((const u8 *)g_u3, 6);
  put((const u8 *)g_u2d, 24);
  CHECK16(after_u);
  put(&m[0][0], 12);
  CHECK16(mw[0][0]);
  CHECK16(mw[0][1]);
  CHECK16(mw[0][2]);
  CHECK16(mw[1][0]);
  CHECK16(mw[1][1]);
  CHECK16(mw[1][2]);
  CHECK8(sizeof mo);
  put(&mo[0][0], 6);
  rec_s2(&s2);
  put(s3.a, 3);
  CHECK16(s3.b);
  put((const u8 *)s4, 8);
  put((const u8 *)names, 18);
  CHECK8(su.a);
  CHECK8(su.u.f0);
  CHECK32(su.u.f1);
  CHECK8(su.b);
  CHECK8(bf.x);
  CHECK8(bf.y);
  put(bf.arr, 2);
  CHECK8(bf.z);
  CHECK8(last);

  done();
  return 0;
}
