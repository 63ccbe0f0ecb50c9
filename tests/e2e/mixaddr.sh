#!/usr/bin/env bash
# Computed RAM addresses in 3-byte pointers: two ROM tables of 30800 bytes
# each are more constant data than mediumconst holds beside the RAM of an
# 18F4620, so a pointer that may point to RAM or to them has three bytes, bit
# 23 marking a RAM address. The kernel (written here, its tables too large to
# keep as a file) stores ram + i, &ram[2 * i + 1], &loc[i] and ram + 10 - s
# (s a signed byte) into such pointers, as variables, as arguments and as
# elements of an array of them, reads and writes through them beside table
# addresses and table addresses plus or less an index (t1 + 70 + i,
# t1 + 100 + s, t2 + 30000 - i, t1 + 30000 - w with words of both signs,
# (const u16 *)t1 + i), and takes differences of two constant addresses within arrays
# of 3-byte pointers (&tab[3] - &tab[1]). A second kernel (the first fills the
# program memory) steps such pointers by byte indexes of both signs (p += i,
# p -= s), by words (p += w, p -= sw) and by longs (p += l), adds byte and word indexes to a
# pointer variable and to a call's pointer result (p = q + i, p = which(i) + i,
# p = q + w) and stores t1 + i into an element (tab[i] = t1 + i). Both run in
# gpsim on the 18F4620 against their host builds.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gcc srec_cat
k=$dir/mixaddr.c
{ e2e_rom_tables; awk 'BEGIN {
       print "u8 ram[20]; u16 rw[6];"
       print "const u8 *mp; const u16 *wp; const u8 *tab[5]; const u8 *mtab[4];"
       print "u8 get(const u8 *p, u8 i) { return p[i]; }"
       print "u16 wget(const u16 *p, u8 i) { return p[i]; }"
       print "u16 sum(const u8 *p, u8 n) { u16 s = 0; while (n--) s += *p++; return s; }"
       print "void put(u8 *p, u8 i, u8 v) { p[i] = v; }"
       print "void main(void) {"
       print "  u8 i; u8 loc[6]; const u8 *lq; i8 s; u16 w; i16 sw;"
       print "  for (i = 0; i < 20; i++) ram[i] = i * 3 + 1;"
       print "  for (i = 0; i < 6; i++) { loc[i] = i + 100; rw[i] = 1000u * i + 7; }"
       print "  mtab[0] = t1; mtab[1] = ram; mtab[2] = t2 + 5; mtab[3] = ram + 4;"
       print "  tab[0] = t1; tab[1] = t2 + 100; tab[2] = t1 + 30000; tab[3] = t2 + 7; tab[4] = t1 + 9;"
       print "  for (i = 0; i < 4; i++) {"
       print "    mp = ram + i; CHECK8(*mp); CHECK8(mp[2]);"
       print "    mp = &ram[i + 5]; CHECK8(*mp);"
       print "    mp = &ram[2 * i + 1]; CHECK8(mp[-1]);"
       print "    CHECK8(get(ram + i, 1)); CHECK8(get(&ram[i], 3)); CHECK8(get(t1 + i, 1)); CHECK8(get(&loc[i], 1));"
       print "    lq = loc + i; CHECK8(*lq); lq = t2 + 1000 + i; CHECK8(*lq);"
       print "    wp = rw + i; CHECK16(*wp); wp = (const u16 *)t1 + i; CHECK16(*wp);"
       print "    CHECK16(wget(&rw[i], 1)); CHECK16(wget((const u16 *)t2 + i, 0));"
       print "    CHECK16(sum(ram + i, 4)); CHECK16(sum(t1 + 70 + i, 3));"
       print "    s = (i8)(1 - i); mp = t1 + 100 + s; CHECK8(mp[1]); mp = t2 + 30000 - i; CHECK8(*mp); lq = t2 + 9 - s; CHECK8(*lq);"
       print "    put(ram + i, 10, i + 200); put(&loc[i], 0, i ^ 0x5A); mtab[i & 2] = ram + 2 * i;"
       print "  }"
       print "#ifdef E2E_TARGET"
       print "  put((u8 *)t1, 3, 9);"
       print "#endif"
       print "  s = -2; mp = ram + 10 + s; CHECK8(*mp); mp = ram + 10 - s; CHECK8(*mp);"
       print "  w = 29000u + results[0]; mp = t1 + 30000 - w; CHECK8(*mp); sw = -300 + (i16)results[1]; mp = t2 + 1000 - sw; CHECK8(*mp);"
       print "  CHECK8(&tab[3] - &tab[1]); CHECK16(&tab[0] - &tab[4]); CHECK8(&mtab[3] - mtab); CHECK16(&mtab[1] - &mtab[3]);"
       print "  for (i = 0; i < 4; i++) CHECK8(*mtab[i]);"
       print "  for (i = 0; i < 20; i++) CHECK8(ram[i]);"
       print "  for (i = 0; i < 6; i++) CHECK8(loc[i]);"
       print "  CHECK8(get(t1, 3));"
       print "  done();"
       print "}"
     }'; } >"$k"
export E2E_CHIP=18F4620
e2e_rom_kernel mixaddr "$k"

k=$dir/mixstep.c
{ e2e_rom_tables; awk 'BEGIN {
       print "u8 ram[20]; const u8 *tab[5];"
       print "const u8 *which(u8 k) { if (k & 1) return t2 + 40; return ram; }"
       print "void steps(u8 i, i8 s) {"
       print "  const u8 *sp, *lq;"
       print "  sp = t1 + 50; sp += i; CHECK8(*sp); sp -= s; CHECK8(*sp); lq = ram + 3; lq += i; CHECK8(*lq); lq -= s; CHECK8(*lq);"
       print "  sp = lq + i; CHECK8(*sp); lq = t2 + 7; sp = lq + s; CHECK8(*sp); sp = which(i) + i; CHECK8(*sp);"
       print "  sp = which(i) + s; CHECK8(sp[1]); tab[i] = t1 + i; CHECK8(*tab[i]); tab[i] = t2 + 20 + s; CHECK8(*tab[i]);"
       print "}"
       print "void wsteps(u16 w, i16 sw) {"
       print "  const u8 *sp, *lq;"
       print "  sp = t2 + 40; sp += w; CHECK8(*sp); sp -= sw; CHECK8(*sp); lq = sp + w; CHECK8(*lq);"
       print "  lq = ram + 5; sp = lq + sw; CHECK8(*sp); lq += sw; CHECK8(*lq); lq -= w / 300u; CHECK8(*lq);"
       print "}"
       print "void lsteps(u32 l, i32 sl) {"
       print "  const u8 *sp;"
       print "  sp = t2 + 40; sp += l; CHECK8(*sp); sp -= sl; CHECK8(*sp); sp = ram + 5; sp += sl; CHECK8(*sp);"
       print "}"
       print "void main(void) {"
       print "  u8 i; i8 s;"
       print "  for (i = 0; i < 20; i++) ram[i] = i * 3 + 1;"
       print "  for (i = 0; i < 4; i++) { s = (i8)(1 - i); steps(i, s); wsteps(300u * i, (i16)(s * 2)); lsteps(9000ul * i, (i32)s); }"
       print "  done();"
       print "}"
     }'; } >"$k"
e2e_rom_kernel mixstep "$k"
exit $fail
