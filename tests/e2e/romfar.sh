#!/usr/bin/env bash
# Const pointers of three bytes: two ROM tables of 30800 bytes each are more
# constant data than mediumconst holds beside the RAM of an 18F4620, so every
# pointer to them has a third byte, which the table reads take into tblptru.
# The kernel (written here, its tables too large to keep as a file) is built
# by the driver for the 18F4620 and runs in gpsim against its host build.
# The same kernel built for the 18F8722 (128 KiB, which gpsim does not
# simulate) is checked in gpdasm's listing: the tables lie above 64 KiB and
# a table read follows a load of tblptru from a pointer's third byte. A
# second kernel reads and writes through 3-byte pointers that may point to
# RAM or to those tables (bit 23 marks a RAM address), in gpsim.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gpdasm gcc
k=$dir/romfar.c
{ e2e_rom_tables; awk 'BEGIN {
       print "u8 get(const u8 *p, u16 i) { return p[i]; }"
       print "u8 at(const u8 *p, u8 i) { return p[i]; }"
       print "u16 sum(const u8 *p, u8 n) { u16 s = 0; while (n--) s += *p++; return s; }"
       print "void main(void) {"
       print "  const u8 *q; u16 i;"
       print "  CHECK8(get(t1, 0)); CHECK8(get(t1, 30799)); CHECK8(get(t2, 12345)); CHECK8(get(t2, 30799));"
       print "  CHECK8(at(t2 + 30000, 200)); CHECK8(at(t1 + 255, 255));"
       print "  CHECK16(sum(t1 + 1000, 20)); CHECK16(sum(t2 + 30790, 10)); CHECK16(sum(t2 + 255, 3));"
       print "  q = t2; q += 20000; CHECK8(*q); q++; CHECK8(*q);"
       print "  q = t1 + 65; CHECK8(q[1000]);"
       print "  for (i = 0; i < 30800; i += 3001) CHECK8(t1[i] ^ t2[i]);"
       print "  done();"
       print "}"
     }'; } >"$k"
# In gpsim, on the 18F4620.
export E2E_CHIP=18F4620
e2e_rom_kernel romfar "$k"
# Pointers that may point to RAM or to those tables are 3 bytes too, bit 23 marking a RAM address: reads,
# stores (into ROM, on the target alone, they change nothing), steps, indexes, a RAM pointer converted,
# such pointers initialised with RAM and ROM addresses.
km=$dir/mixfar.c
{ e2e_rom_tables; awk 'BEGIN {
       print "u8 ram[20]; u16 rw[4]; u32 rl[2];"
       print "const u8 *sp = ram + 3; const u8 *sq = t1 + 5;"
       print "u8 get(const u8 *p, u16 i) { return p[i]; }"
       print "u16 sum(const u8 *p, u8 n) { u16 s = 0; while (n--) s += *p++; return s; }"
       print "u16 wget(const u16 *p, u8 i) { return p[i]; }"
       print "u32 lget(const u32 *p) { return *p; }"
       print "void put(u8 *p, u8 i, u8 v) { p[i] = v; }"
       print "void bump(u8 *p, u8 n) { while (n--) *p++ += 5; }"
       print "void wput(u16 *p, u8 i, u16 v) { p[i] += v; }"
       print "void lput(u32 *p, u32 v) { *p = v; }"
       print "void main(void) {"
       print "  u8 i; u8 *rp = ram + 2;"
       print "  for (i = 0; i < 20; i++) put(ram, i, i * 3);"
       print "  bump(ram + 4, 6); bump(rp, 2); wput(rw, 1, 1000); wput(rw, 1, 234); lput(rl + 1, 0x12345678ul);"
       print "#ifdef E2E_TARGET"
       print "  put((u8 *)t1, 3, 9); bump((u8 *)t2 + 100, 4); wput((u16 *)t1, 5, 7); lput((u32 *)t2, 1ul);"
       print "#endif"
       print "  CHECK8(get(t1, 0)); CHECK8(get(t1, 30799)); CHECK8(get(ram, 7)); CHECK8(get(rp, 1));"
       print "  CHECK8(get(t1, 3)); CHECK8(get(t2, 101)); CHECK16(wget((const u16 *)t1, 5)); CHECK32(lget((const u32 *)t2));"
       print "  CHECK16(sum(t1 + 1000, 20)); CHECK16(sum(ram + 2, 10)); CHECK16(sum(t2 + 30790, 10));"
       print "  CHECK16(wget(rw, 1)); CHECK32(lget(rl + 1));"
       print "  CHECK8(get(sp, 1)); CHECK8(get(sq, 0)); CHECK8(*sp); sq = ram + 9; CHECK8(*sq); sp = t2; CHECK8(sp[7]);"
       print "  for (i = 0; i < 20; i++) CHECK8(ram[i]);"
       print "  done();"
       print "}"
     }'; } >"$km"
e2e_rom_kernel mixfar "$km"
# The listing on the 18F8722: tables above 64 KiB, tblptru loaded by movff from RAM before table reads.
export E2E_CHIP=18F8722
mkdir -p "$dir/big" && dir0=$dir dir=$dir/big
e2e_quil18 romfar "$k" "$e2e_src/target_support.c" || { dir=$dir0; echo "FAIL romfar 18F8722: quil18"; exit 1; }
dir=$dir0
t2=$(awk '$1 == "_t2" { print $2 }' "$dir/big/romfar.sym")
[ -n "$t2" ] && [ $((16#$t2)) -ge 65536 ] || { echo "FAIL romfar 18F8722: t2 at ${t2:-nowhere}, not above 64 KiB"; fail=1; }
gpdasm -p p18f8722 "$dir/big/romfar.hex" >"$dir/big.dis" 2>&1 || { echo "FAIL romfar 18F8722: gpdasm"; fail=1; }
# movff from RAM to tblptru (0xff8) followed, within a few instructions, by a table read.
loads=$(awk '/movff/ && /0xff8$/ { n = 6; next } n > 0 && /tblrd/ { hits++; n = 0 } n > 0 { n-- } END { print hits + 0 }' "$dir/big.dis")
[ "$loads" -gt 0 ] || { echo "FAIL romfar 18F8722: no table read after a pointer's third byte went to tblptru"; fail=1; }
exit $fail
