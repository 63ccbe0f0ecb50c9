/* Stores through pointers that may point to RAM or to program memory: bytes,
 * words and longs stored, compound assignments, a pointer stepping on, an
 * index, a member; each function is given RAM and (on the target) program
 * memory, whose objects no store changes: the RAM around stays as it was and
 * the constants read back unchanged through the same pointers. A pointer
 * given a local array and a constant table reads and writes both. */
#include "e2e.h"

struct rec { u8 tag; u16 w; u32 l; };

const char rom_s[] = "constant";
const u8 rom_t[6] = { 1, 2, 3, 250, 128, 77 };
const u16 rom_w[3] = { 1000, 65535, 4660 };
const u32 rom_l[2] = { 0x12345678ul, 0xFEDCBA98ul };
const struct rec rom_r = { 9, 0x1234, 0x89ABCDEFul };
u8 guard0[4];
char ram_s[12];
u8 ram_t[6];
u16 ram_w[3];
u32 ram_l[2];
struct rec ram_r;
u8 guard1[4];

void put(char *d, u8 i, char c)
{
  d[i] = c;
}

void copy(char *d, const char *s)
{
  while ((*d++ = *s++) != 0)
    ;
}

void bytes(u8 *p, u8 v)
{
  *p += v;
  p[1] |= v;
  p[2] ^= 0x5A;
  p[3] -= v;
  p[4] &= 0xF0;
  ++p[5];
}

void words(u16 *p, u16 v)
{
  *p = v;
  p[1] += v;
  p[2] ^= 0xA5A5;
  p[2]--;
}

void longs(u32 *p, u32 v)
{
  p[0] += v;
  p[1] = v - 3;
}

u8 step(u8 *p, u8 n, u8 v)
{
  u8 k = 0;
  while (n--) {
    *p++ = v;
    v += 7;
    k++;
  }
  return k;
}

void rec_set(struct rec *r, u8 t)
{
  r->tag = t;
  r->w += 300;
  r->l |= 0x80000001ul;
}

u8 rd8(const u8 *p, u8 i) { return p[i]; }

/* Given a local array and a constant table only: a pointer to autos and
   constants, read and written through the same dispatch. */
u8 first(const u8 *p) { return p[0] + p[1]; }
void twice(u8 *p) { p[1] += p[1]; }
u16 rd16(const u16 *p, u8 i) { return p[i]; }
u32 rd32(const u32 *p, u8 i) { return p[i]; }

void main(void)
{
  u8 i;
  u8 loc[3];
  for (i = 0; i < 6; i++)
    ram_t[i] = (u8)(17 * i + 3);
  ram_w[0] = 7;
  ram_w[1] = 40000;
  ram_w[2] = 513;
  ram_l[0] = 100000ul;
  ram_l[1] = 5;
  ram_r.w = 65000u;
  ram_r.l = 2;
  for (i = 0; i < 4; i++) {
    guard0[i] = (u8)(0xC0 + i);
    guard1[i] = (u8)(0xD0 + i);
  }
  copy(ram_s, "ram text");
  copy(ram_s + 8, rom_s + 5);
  put(ram_s, 1, 'A');
  bytes(ram_t, 9);
  words(ram_w, 1234);
  longs(ram_l, 0x10000ul);
  CHECK8(step(ram_t + 1, 3, 40));
  rec_set(&ram_r, 5);
#ifdef E2E_TARGET
  /* The same stores into program memory change nothing. */
  copy((char *)rom_s, "xy");
  put((char *)rom_s, 3, 'Z');
  bytes((u8 *)rom_t, 9);
  words((u16 *)rom_w, 1234);
  longs((u32 *)rom_l, 0x10000ul);
  CHECK8(step((u8 *)rom_t, 4, 1));
  rec_set((struct rec *)&rom_r, 6);
#else
  CHECK8(4);
#endif
  for (i = 0; i < 12; i++)
    CHECK8(ram_s[i]);
  for (i = 0; i < 6; i++) {
    CHECK8(rd8(ram_t, i));
    CHECK8(rd8(rom_t, i));
  }
  for (i = 0; i < 3; i++) {
    CHECK16(rd16(ram_w, i));
    CHECK16(rd16(rom_w, i));
  }
  for (i = 0; i < 2; i++) {
    CHECK32(rd32(ram_l, i));
    CHECK32(rd32(rom_l, i));
  }
  CHECK8(ram_r.tag);
  CHECK16(ram_r.w);
  CHECK32(ram_r.l);
  CHECK8(rom_r.tag);
  CHECK16(rom_r.w);
  CHECK32(rom_r.l);
  loc[0] = 30; loc[1] = 12; loc[2] = 0;
  twice(loc);
#ifdef E2E_TARGET
  twice((u8 *)rom_t);
#endif
  CHECK8(first(loc));
  CHECK8(first(rom_t));
  CHECK8(rd8((const u8 *)rom_s, 0));
  CHECK8(rd8((const u8 *)rom_s, 3));
  for (i = 0; i < 4; i++) {
    CHECK8(guard0[i]);
    CHECK8(guard1[i]);
  }
  done();
}
