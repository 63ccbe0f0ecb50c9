#!/usr/bin/env bash
# 3-byte pointers that may point to RAM or to program memory compared with RAM
# and ROM addresses: the romfar tables (two of 30800 bytes) make every pointer
# to them 3 bytes on the 18F4620, bit 23 marking a RAM address. The kernel
# (written here, its tables too large to keep as a file) compares such
# pointers, as variables and parameters, with the addresses of RAM objects
# (&x, &ram[4], ram + i, loc + i, ram + 10 - s), with 2-byte RAM pointers
# (variables and parameters) and a pointer to a local array, with table addresses (t1 + 5, &t2[i]) and with
# null, each order of operands, equality and order, as values and in
# branches, for byte and word targets; it runs in gpsim on the 18F4620
# against its host build.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gcc srec_cat
export E2E_CHIP=18F4620
# The objects and comparing functions both kernels share.
globals() {
  cat <<'C'
u8 ram[20]; u8 x, y; u16 rw[6];
const u8 *mp; const u16 *wp; u8 *rp; u16 *rwp;
u8 same(const u8 *p, u8 *r) { return p == r; }
u8 differ(u8 *r, const u8 *p) { return r != p; }
u8 below(const u8 *p, u8 *r) { return p < r; }
u8 upto(u8 *r, const u8 *p) { return r <= p; }
u8 at_x(const u8 *p) { if (p == &x) return 1; if (&y != p) return 2; return 3; }
C
}
# Equality with RAM and ROM addresses, RAM pointers and null, as values and in branches.
k=$dir/mixcmp.c
{ e2e_rom_tables; globals; awk 'BEGIN {
       print "void main(void) {"
       print "  u8 i; u8 n; u8 loc[6]; const u8 *lp; i8 s; u8 *ap;"
       print "  for (i = 0; i < 20; i++) ram[i] = i * 3 + 1;"
       print "  for (i = 0; i < 6; i++) { loc[i] = i + 100; rw[i] = 1000u * i + 7; }"
       print "  for (i = 2; i < 6; i++) {"
       print "    if (i & 1) mp = t1 + i; else mp = ram + i;"
       print "    rp = ram + 4; if (i == 5) rp = &y;"
       print "    CHECK8(mp == &ram[4]); CHECK8(mp != &ram[4]); CHECK8(&ram[6] == mp); CHECK8(&ram[6] != mp);"
       print "    CHECK8(mp == ram + i); CHECK8(mp != ram + i); CHECK8(ram + 2 == mp); CHECK8(mp == &ram[i]);"
       print "    CHECK8(mp == rp); CHECK8(rp == mp); CHECK8(mp != rp); CHECK8(rp != mp);"
       print "    CHECK8(mp == &x); CHECK8(&y != mp);"
       print "    CHECK8(mp == t1 + 5); CHECK8(mp != t1 + 3); CHECK8(&t1[i] == mp); CHECK8(mp == t2 + i);"
       print "    CHECK8(mp != 0);"
       print "    n = 0;"
       print "    if (mp == &ram[2]) n += 1; if (mp != ram + i) n += 2; if (mp == rp) n += 4; if (&t1[3] == mp) n += 8;"
       print "    if (mp != &x) n += 16;"
       print "    CHECK8(n);"
       print "  }"
       print "  mp = &x; CHECK8(at_x(mp)); CHECK8(mp == &x); CHECK8(&x == mp); CHECK8(mp != &y);"
       print "  mp = &y; CHECK8(at_x(mp)); rp = &y; CHECK8(mp == rp); CHECK8(same(mp, rp)); CHECK8(same(mp, &x));"
       print "  s = -3; mp = ram + 7; CHECK8(mp == ram + 10 + s); CHECK8(mp < ram + 10 - s); CHECK8(mp == &ram[10 + s]);"
       print "  mp = 0; CHECK8(mp == &x); CHECK8(mp == rp); CHECK8(mp == t1);"
       print "  ap = loc + 2; mp = loc + 2; CHECK8(mp == ap); CHECK8(ap != mp); CHECK8(mp < ap); ap++; CHECK8(mp < ap); CHECK8(mp == ap);"
       print "  done();"
       print "}"
     }'; } >"$k"
e2e_rom_kernel mixcmp "$dir/mixcmp.c"
# Order within RAM arrays and tables, parameters, a local array, word targets.
k=$dir/mixord.c
{ e2e_rom_tables; globals; awk 'BEGIN {
       print "void main(void) {"
       print "  u8 i; u8 n; u8 loc[6]; const u8 *lp; i8 s;"
       print "  for (i = 0; i < 20; i++) ram[i] = i * 3 + 1;"
       print "  for (i = 0; i < 6; i++) { loc[i] = i + 100; rw[i] = 1000u * i + 7; }"
       print "  for (i = 2; i < 6; i++) {"
       print "    if (i & 1) mp = t1 + i; else mp = ram + i;"
       print "    rp = ram + 4; if (i == 5) rp = &y;"
       print "    if (!(i & 1)) {"
       print "      CHECK8(mp < &ram[4]); CHECK8(mp >= &ram[4]); CHECK8(mp > ram + 2); CHECK8(mp <= ram + 2);"
       print "      CHECK8(&ram[4] < mp); CHECK8(ram + 2 >= mp); CHECK8(mp < ram + 1 + i); CHECK8(mp > &ram[i]);"
       print "      CHECK8(mp < rp); CHECK8(rp > mp); CHECK8(mp >= rp);"
       print "      CHECK8(same(mp, ram + i)); CHECK8(same(mp, ram + 2)); CHECK8(below(mp, ram + 3)); CHECK8(upto(&ram[i], mp));"
       print "    } else {"
       print "      CHECK8(mp < t1 + 4); CHECK8(mp >= &t1[4]); CHECK8(t1 + 4 > mp); CHECK8(&t1[i] <= mp);"
       print "      CHECK8(same(mp, ram + i)); CHECK8(differ(ram + i, mp));"
       print "    }"
       print "    lp = i < 4 ? loc + i : t2 + 1000;"
       print "    CHECK8(lp == &loc[2]); CHECK8(lp != loc + 3); CHECK8(lp == t2 + 1000); CHECK8(*lp);"
       print "    if (i < 4) { CHECK8(lp < &loc[2]); CHECK8(lp >= loc + 1); }"
       print "    wp = (i & 2) ? (const u16 *)t1 + i : rw + i; rwp = rw + 3;"
       print "    CHECK8(wp == &rw[4]); CHECK8(wp != rw + i); CHECK8(wp == rwp); CHECK8(wp == (const u16 *)t1 + 3);"
       print "  }"
       print "  done();"
       print "}"
     }'; } >"$k"
e2e_rom_kernel mixord "$dir/mixord.c"
exit $fail
