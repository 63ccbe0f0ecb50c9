/* Differences of two constant addresses within one array (&a[3] - &a[1]),
 * over arrays of pointers to near variables, to string literals, to RAM and
 * to RAM and ROM (elements of 2 bytes; tests/e2e/mixaddr.sh has 3-byte
 * ones), of words, records and their members, both orders, narrowed to a
 * byte and kept as ints, as an index and a loop bound; and computed RAM
 * addresses (ram + i, &ram[i], &loc[i]) given to const pointers that reach
 * RAM alone, as variables and as arguments; a constant table's address plus
 * or less a byte index (tab + i, &tab[i + 1], tab + 5 - i, tab + 2 + s with
 * a signed s, an initialised const local array's address plus an index cast
 * to u8 *) in 1-byte const pointers, whose values are offsets from the small
 * constants (C/romindex.c has 2-byte ones); a byte read through a pointer
 * parameter stored at an index the remainder routine computes (c[i % 5] = *p);
 * a table's address plus an index stored into a member of an indexed record
 * (ents[i].s = msg + i, and chosen between two tables with ?:). */
#include "e2e.h"

#ifdef E2E_TARGET
near u8 n1, n2, n3;
#else
u8 n1, n2, n3;
#endif

struct rec { u8 a; u8 b[2]; u8 c; };

u8 *ap[4];                 /* to near variables */
const u8 *cp[5];           /* to string literals */
u8 ram[24];
u8 *rp[6];                 /* to RAM */
const u8 *mp[4];           /* to RAM and ROM */
u16 wa[7];
struct rec recs[5];
const u8 *cq;

static const u8 tab[6] = { 3, 1, 4, 1, 5, 9 };

static u8 get(const u8 *p, u8 i) { return p[i]; }
static u16 sum(const u8 *p, u8 n) { u16 s = 0; while (n--) s += *p++; return s; }
static u8 first(const u8 *p) { return *p; }
const u8 *tq;

/* A 1-byte const pointer set to the table's address plus or less an index. */
static u8 romidx(u8 i, i8 s)
{
  const u8 loc[4] = { 21, 22, 23, 24 };
  const u8 *p;
  u8 *q;
  u8 r;
  q = (u8 *)(loc + i); r = (u8)(*q * 7);
  p = tab + i; r += *p;
  p = &tab[i + 1]; r += (u8)(*p << 1);
  p = tab + 5 - i; r += (u8)(*p << 2);
  p = tab + 2 + s; r += (u8)(p[1] << 3);
  tq = &tab[3 - s]; r += (u8)(*tq << 4);
  return (u8)(r + first(tab + i) + first(&tab[5 - i]) * 3);
}

u8 sel[5];
struct ent { u8 n; const char *s; } ents[4];
static const char msg[] = "hello world";
static const char tbl[] = "abcdefgh";
static void pick(const u8 *p, u8 i) { sel[i % 5] = *p; }

static i16 far_apart(void) { return &rp[5] - &rp[0]; }

void main(void)
{
  u8 i, j;
  u8 loc[6];
  const u8 *lq;
  u8 *la[3];
  i16 d;

  n1 = 11; n2 = 22; n3 = 33;
  ap[0] = &n1; ap[1] = &n2; ap[2] = &n3; ap[3] = &n1;
  cp[0] = "ab"; cp[4] = "cd";
  for (i = 0; i < 24; i++) ram[i] = (u8)(i * 5 + 1);
  for (i = 0; i < 6; i++) { rp[i] = ram + i; loc[i] = (u8)(i + 100); }
  mp[0] = ram; mp[1] = tab; mp[2] = ram + 3; mp[3] = tab + 2;
  la[0] = loc; la[1] = &n2; la[2] = ram;

  CHECK8(&ap[3] - &ap[1]); CHECK16(&ap[0] - &ap[3]);
  CHECK8(&cp[4] - &cp[1]); CHECK16(&cp[1] - &cp[4]); CHECK8(&cp[3] - cp);
  CHECK8(&rp[3] - &rp[1]); CHECK16(&rp[1] - &rp[5]); CHECK8((u8)(&rp[5] - rp)); CHECK16(far_apart());
  CHECK8(&mp[3] - &mp[1]); CHECK16(&mp[0] - &mp[2]);
  CHECK8(&la[2] - &la[0]);
  CHECK8(&wa[6] - &wa[2]); CHECK16(&wa[1] - &wa[6]);
  CHECK8(&recs[4] - &recs[1]); CHECK16(&recs[0] - &recs[3]);
  CHECK8(&recs[3].c - &recs[1].a); CHECK16(&recs[1].a - &recs[2].c);
  d = &rp[4] - &rp[2];
  CHECK16(d * 7);
  for (i = 0, j = 0; i < (u8)(&rp[6] - &rp[2]); i++) j += *rp[i + 2];
  CHECK8(j);
  CHECK8(*ap[&ap[2] - &ap[0]] + *mp[&mp[3] - &mp[2]]);

  for (i = 0; i < 4; i++) {
    cq = ram + i; CHECK8(*cq); CHECK8(cq[2]);
    cq = &ram[2 * i + 5]; CHECK8(cq[-1]);
    lq = loc + i; CHECK8(*lq);
    lq = &ram[i + 10]; CHECK8(lq[1]);
    CHECK8(get(ram + i, 1)); CHECK8(get(&ram[i + 3], 2)); CHECK8(get(&loc[i], 1));
    CHECK16(sum(ram + 2 * i, 4)); CHECK16(sum(&loc[i], 2));
    CHECK8(romidx(i, (i8)(1 - i)));
  }
  for (i = 0; i < 8; i++) pick(&ram[i * 2 + 1], (u8)(i * 3));
  for (i = 0; i < 5; i++) CHECK8(sel[i]);
  for (i = 0, j = 0; i < 4; i++) {
    j ^= 1;
    ents[i].s = msg + i; CHECK8(*ents[i].s);
    ents[i].s = j ? msg + 2 * i : tbl + i; CHECK8(ents[i].s[1]);
  }
  done();
}
