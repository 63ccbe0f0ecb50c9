#!/usr/bin/env bash
# Arrays of 3-byte pointers: two ROM tables of 30800 bytes each are more
# constant data than mediumconst holds beside the RAM of an 18F4620, so every
# pointer to them has three bytes, and so does every element of an array of
# such pointers. The kernel (written here, its tables too large to keep as a
# file) reads and writes the elements of a global, an initialised and a local
# array (and of one of pointers that may point to RAM or to the tables, bit 23
# marking a RAM address) by a variable index, by a stepping pointer to pointers and through
# functions given the array, subtracts two such pointers to pointers, and
# runs in gpsim on the 18F4620 against its host build; volatile words and
# longs are read through such pointers for their effect alone. Elements 2 bytes apart
# would overlap: each store would clobber the third byte of the one before.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gcc
k=$dir/ptrarr.c
{ e2e_rom_tables; awk 'BEGIN {
       print "const u8 *tab[5];"
       print "const u8 *itab[3] = { t1 + 1, t2 + 30700, t1 + 29999 };"
       print "u8 ram[8]; const u8 *mtab[4] = { ram + 1, t1 + 2, ram + 5, t2 + 9 };"
       print "volatile u32 vram = 0x11223344ul; const volatile u32 *vp[2]; const volatile u16 *vw[2];"
       print "const u8 *pick(const u8 **pp, u8 i) { return pp[i]; }"
       print "void setp(const u8 **pp, u8 i, const u8 *v) { pp[i] = v; }"
       print "u16 heads(const u8 **pp, u8 n) { u16 s = 0; while (n--) s += **pp++; return s; }"
       print "u16 seconds(const u8 **pp, u8 n) { u16 s = 0; u8 k; for (k = 0; k < n; k++) s += pp[k][1]; return s; }"
       print "void main(void) {"
       print "  u8 i; const u8 **pp; const u8 *loc[4];"
       print "  for (i = 0; i < 5; i++) tab[i] = (i & 1 ? t2 : t1) + 6000u * i + i;"
       print "  for (i = 0; i < 5; i++) CHECK8(*tab[i]);"
       print "  for (i = 0; i < 5; i++) tab[i] += 3;"
       print "  for (i = 0; i < 5; i++) CHECK8(tab[i][2]);"
       print "  for (pp = tab; pp != tab + 5; pp++) CHECK8(**pp);"
       print "  pp = tab; *pp++ = t2 + 17; *pp++ = t1 + 30001; pp++; *pp = t2 + 25000;"
       print "  for (i = 0; i < 5; i++) CHECK8(*tab[i]);"
       print "  CHECK8(*pick(tab, 3)); CHECK8(*pick(tab, 4)); CHECK8(*pick(itab, 2));"
       print "  setp(tab, 2, t2 + 30700); CHECK8(*tab[2]); CHECK8(*tab[1]); CHECK8(*tab[3]);"
       print "  CHECK16(heads(tab, 5)); CHECK16(heads(itab, 3)); CHECK16(seconds(tab, 5)); CHECK16(seconds(itab, 3));"
       print "  for (i = 0; i < 3; i++) CHECK8(*itab[i]);"
       print "  for (i = 0; i < 4; i++) loc[i] = tab[4 - i];"
       print "  for (i = 0; i < 4; i++) CHECK8(loc[i][5]);"
       print "  CHECK16(heads(loc, 4)); CHECK8((u8)(pp - tab));"
       print "  for (i = 0; i < 8; i++) ram[i] = 40 + i * 9;"
       print "  for (i = 0; i < 4; i++) CHECK8(*mtab[i]);"
       print "  CHECK16(heads(mtab, 4)); CHECK16(seconds(mtab, 4)); CHECK8(*pick(mtab, 2));"
       print "  for (i = 0; i < 4; i += 2) mtab[i] = ram + 6;"
       print "  mtab[3] = t1 + 30000; mtab[1] = mtab[0];"
       print "  pp = mtab + 1; *pp++ = ram; *pp = t2 + 4000;"
       print "  for (pp = mtab; pp < mtab + 4; pp++) CHECK8((*pp)[1]);"
       print "  CHECK8((u8)(pp - mtab));"
       print "  vp[0] = (const volatile u32 *)(t2 + 30001); vp[1] = &vram;"
       print "  vw[0] = (const volatile u16 *)&vram; vw[1] = (const volatile u16 *)(t1 + 7);"
       print "  for (i = 0; i < 2; i++) { *vp[i]; *vw[i]; CHECK32(*vp[i]); CHECK16(*vw[i]); }"
       print "  done();"
       print "}"
     }'; } >"$k"
export E2E_CHIP=18F4620
e2e_rom_kernel ptrarr "$k"
exit $fail
