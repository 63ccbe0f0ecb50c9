/* Initialised-data images of the objects' own sizes: 2-D arrays whose
 * initialisers give fewer rows or shorter rows than the array has
 * ({{0x7B}}, {{0x7B}, {1}}: the 1 belongs to a[1][0]), unions whose first
 * member is narrower than the union, alone, in arrays and between other
 * objects, in RAM and in program memory. The image used to hold only the
 * bytes of the items given, so the bytes after them and every object after
 * them moved (elements read FFh, a union read its neighbour's value). */
#include "e2e.h"

union U0 { volatile i8 f2; };
static union U0 g_302[2][5] = { { { 0x7B } } };
i8 a[2][5] = { { 0x7B } };
i8 b[3][5] = { { 0x7B } };
i16 c[2][5] = { { 0x7B } };
i8 d[2][5] = { { 0x7B }, { 1 } };
u8 after = 0x5A;
const i8 rom_d[2][5] = { { 0x7B }, { 1 } };
const u8 rom_after = 0x5B;

union U1 { i16 f0; i16 f1; volatile i8 f2; u32 f3; i32 f4; };
static union U1 ua = { 0x1E5B };
static u16 h = 0x5678;
static union U1 ub = { -1 };
static union U1 uc[2][2] = { { { 0x0A0B }, { 0x0C0D } }, { { 0x0E0F }, { 0x1011 } } };
static u8 k = 0x42;
union U2 { u8 n; u16 w; };
union U2 ud[3] = { { 1 }, { 2 }, { 3 } };
u8 k2 = 0x43;
const union U2 rom_u[2] = { { 4 }, { 5 } };
const u8 rom_k = 0x44;

void main(void)
{
  u8 i, j;
  for (i = 0; i < 2; i++)
    for (j = 0; j < 5; j++) {
      CHECK8(g_302[i][j].f2);
      CHECK8(a[i][j]);
      CHECK16(c[i][j]);
      CHECK8(d[i][j]);
      CHECK8(rom_d[i][j]);
    }
  for (i = 0; i < 3; i++)
    for (j = 0; j < 5; j++) CHECK8(b[i][j]);
  CHECK8(after);
  CHECK8(rom_after);
  CHECK16(ua.f0);
  CHECK8(ua.f2);
  CHECK16(h);
  CHECK16(ub.f0);
  for (i = 0; i < 2; i++)
    for (j = 0; j < 2; j++) CHECK16(uc[i][j].f0);
  CHECK8(k);
  for (i = 0; i < 3; i++) CHECK8(ud[i].n);
  CHECK8(k2);
  for (i = 0; i < 2; i++) CHECK16(rom_u[i].w);
  CHECK8(rom_k);
  done();
}
