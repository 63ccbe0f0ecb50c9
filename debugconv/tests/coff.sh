#!/usr/bin/env bash
# The COFF family. A real program (premac, parsel, coriant -A -D, asteron,
# bindle, purlow) converted to the PIC debuggers' COFF is read by gputils'
# gpvo without complaint: processor, sections, the code image against the hex
# file, symbols against the symbol file, the line table, struct tags, array
# dimensions, the "__end_of" rule. Bit variables grouped into one tag. A
# generic COFF file built byte by byte from the format's layout tables is
# dumped (golden) and read; the writers' headers are checked byte by byte.
# Read -> write -> read round trips are stable; cut and damaged files give
# numbered messages, never a crash.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
vt=$bin/vantrel
golden=$QUIL18_SOURCE/debugconv/tests/golden
cd "$dir"
command -v gpvo >/dev/null || { echo "FAIL: gpvo is not installed (scripts/install-deps.sh)"; exit 1; }
command -v srec_cat >/dev/null || { echo "FAIL: srec_cat is not installed (scripts/install-deps.sh)"; exit 1; }
export SOURCE_DATE_EPOCH=1765497600 TZ=UTC

source "$QUIL18_SOURCE/debugconv/tests/real_program.sh"   # a.c through the tool chain: l.sym, lines.sym, l.hex

# ---- the PIC debuggers' COFF, read by gpvo ---------------------------------------------
expect_status "mcoff" 0 "" "$vt" -p18F452,452F,PIC18 -nCODE lines.sym l.hex -omcoff p.cof
gpvo p.cof >gpvo.txt 2>gpvo_err.txt || { echo "FAIL: gpvo status"; cat gpvo_err.txt; fail=1; }
[ -s gpvo_err.txt ] && { echo "FAIL: gpvo complains"; cat gpvo_err.txt; fail=1; }
grep -qi 'error\|warning' gpvo.txt && { echo "FAIL: gpvo reports"; grep -i 'error\|warning' gpvo.txt; fail=1; }
check_contains "gpvo header" gpvo.txt "COFF version         0x1240: MICROCHIP_MAGIC_v2" "Processor Type       18f452" \
  "Time Stamp           Fri Dec 12 00:00:00 2025" "Characteristics      0x2"
check "gpvo sections" "ABS 0 0 0|RAM 0 0 0|COMRAM 0 0 0|cstack 0 0 10|bss 0x80 0x80 21|init 0 0 20|_text0 0 0 20" \
  "$(awk '/^Name / { n = $2 } /^Physical address/ { p = $3 } /^Virtual address/ { v = $3 }
          /^Size of Section/ { printf "%s%s %s %s %s", sep, n, p, v, $4; sep = "|" }' gpvo.txt)"
# The code image: gpvo's words of _text0 against the hex file's bytes.
srec_cat l.hex -intel -o image.bin -binary
od -An -tx1 -v image.bin | tr -s ' ' '\n' | grep . >hex_bytes.txt
awk '$1 ~ /^[0-9a-f]+:$/ && $2 ~ /^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]$/ { print substr($2, 3, 2) "\n" substr($2, 1, 2) }' gpvo.txt | head -n "$(stat -c %s image.bin)" >cof_bytes.txt
check "COFF image equals the hex" "$(cat hex_bytes.txt)" "$(cat cof_bytes.txt)"
check "gpvo line table" "5 0xe|7 0x10|8 0x12|10 0x4|11 0x6|11 0x8|12 0xa" \
  "$(awk '/^Line Number Table/ { on = 1; next } /^Symbol Table/ { on = 0 } on && $3 == "a.c" { printf "%s%s %s", sep, $1, $2; sep = "|" }' gpvo.txt)"
# Every global of the symbol file has its value in the COFF symbol table.
awk 'NR == FNR { if ($0 ~ /^%/) stop = 1; if (!stop && NF == 4) want[$1] = tolower($2); next }
     /^[0-9][0-9][0-9][0-9] / && ($2 in want) { v = $4; sub(/^0x/, "", v); if (v != want[$2]) print "FAIL: " $2 " " v " != " want[$2]; seen[$2] = 1 }
     END { for (n in want) if (!(n in seen) && n !~ /^__[HL]/) print "FAIL: missing " n }' l.sym gpvo.txt >values.txt
[ -s values.txt ] && { cat values.txt; fail=1; }
check_contains "gpvo symbols" gpvo.txt \
  "_sum                     _text0           0xe        T_INT    DT_FCN       C_EXT     0" \
  ".ef                      _text0           0x13       T_NULL   DT_NON       C_FCN     1" \
  ".ef                      _text0           0x4        T_NULL   DT_NON       C_FCN     1" \
  "_n                       cstack           0x2        T_INT    DT_NON       C_STAT    0" \
  "point                    UNDEFINED        0          T_NULL   DT_NON       C_STRTAG  1" \
  "_origin                  bss              0x80       T_STRUCT DT_NON       C_EXT     1" \
  "_corner                  bss              0x84       T_STRUCT DT_NON       C_EXT     1" \
  "_table                   bss              0x88       T_INT    27           C_EXT     1" \
  "_a_rather_long_name      UNDEFINED        0x94" "file = a.c"
# Both struct variables name the one tag (index 24, gpvo counts from 1); the
# array's auxiliary entry holds size 12 and dimensions 2, 3.
check "one tag for two variables" "2" "$(grep -c '^0  1800 0000 0000 0400' gpvo.txt | awk '{ print $1 - 1 }')"
check_contains "array dimensions" gpvo.txt "0  0000 0000 0000 0c00 0200 0300"
# The own dump of the same file.
"$vt" -v -d p.cof >dump.txt 2>/dev/null
check_contains "own dump" dump.txt "	Processor:	0x452F" "	ROM width:	8" "Section 7: _text0: @0 size 0x14 lines 7 relocs 0 flags 0x20" \
  "	.ef = 13: _text0: line 9, index 0" "	_table = 88: bss array[2] of array[3] of int" \
  "00005:	srcndx: 0, paddr: 0xE, flags 0x0, fcnndx: 2"
# PIC16 as the family: ROM width 16 and code addresses in words.
expect_status "mcoff PIC16" 0 "" "$vt" -p16F877,877,PIC16 -nCODE lines.sym l.hex -omcoff w.cof
"$vt" -d w.cof >dump16.txt 2>/dev/null
check_contains "PIC16 widths" dump16.txt "	Processor:	0x877" "	ROM width:	16" "Section 7: _text0: @0 size 0x14"
printf ':020020001122AB\n:00000001FF\n' >at20.hex
expect_status "mcoff PIC16 image" 0 "" "$vt" -p16F877,877,PIC16 -nCODE at20.hex -omcoff at20.cof
check_contains "PIC16 section address in words" <("$vt" -d at20.cof 2>/dev/null) "Section 2: _text0: @10 size 0x2"
# A file that declares ROM width 0: warning 639, read with unit 1.
cp p.cof zero.cof
printf '\000\000\000\000' | dd of=zero.cof bs=1 seek=30 conv=notrunc 2>/dev/null
expect_status "ROM width 0" 0 "(639) zero bit width in Microchip optional header" "$vt" zero.cof -omorvel zero.sym
check "fatal 600 for a bad family" "1" "$("$vt" -p18F452,452F,PICXX -nCODE lines.sym -omcoff bad.cof >/dev/null 2>&1; echo $?)"
[ ! -e bad.cof ] || { echo "FAIL: output after 600"; fail=1; }
expect_status "fatal 599 without classes" 1 "(599) No psect classes given for COFF write" "$vt" -p18F452,452F lines.sym -omcoff x.cof
expect_status "fatal 601" 1 '(601) Unknown chip arch "Z80" for COFF write' "$vt" -p18F452,Z80 -nCODE lines.sym -ocoff x.cof

# Bit variables at bits 0, 1 and 5 of one byte: one tag, a "-" gap of 3, one variable entry.
printf '_x 10 0 RAM\n%%locals\nm.obj\n_f0 400 0 RAM\n_f1 401 0 RAM\n_f5 405 0 RAM\n' >m.sym
printf '[p AUTOSTATIC ]\n"1 m.c\n[v _f0 `b  1 e 1 0 ]\n[v _f1 `b  1 e 1 0 ]\n[v _f5 `b  1 e 1 0 ]\n' >m.sdb
expect_status "bits" 0 "" "$vt" -p18F452,452F,PIC18 -nCODE m.sym -omcoff m.cof
gpvo m.cof >gpvo_bits.txt 2>&1 || { echo "FAIL: gpvo bits"; fail=1; }
check "bit tag" ".u0 0 C_STRTAG|_f0 0 C_FIELD|_f1 0x1 C_FIELD|- 0x2 C_FIELD|_f5 0x5 C_FIELD|.eos 0 C_EOS|_bitvars0 0x80 C_EXT" \
  "$(awk '/^[0-9][0-9][0-9][0-9] / && $2 != ".file" && $2 != ".eof" && $2 != "_x" { printf "%s%s %s %s", sep, $2, $4, $7; sep = "|" }' gpvo_bits.txt)"
check_contains "gap of three" gpvo_bits.txt "0  0000 0000 0000 0300"

# A line past 65535 has no place in the 16-bit line fields: its entries are
# left out and a .bf/.eb/.ef line that large is 0, never a line cut to 16 bits
# (70000 would read as 4464); the lines that fit stay.
printf '[p AUTOSTATIC ]\n"1 w.c\n[v _f `(v  1 e 0 0 ]\n{\n"2\n"70000\n} 2\n' >w.sdb
printf '%%segments\ntext 100 1FF CODE 100\n%%locals\nw.obj\nw.c\n%b' \
  '_f 100 0 CODE\n__end_of_f 110 0 CODE\n2 100 0 CODE\n70000 108 0 CODE\n' >w.sym
srec_cat -generate 0x100 0x110 -constant 0 -o w.hex -intel 2>/dev/null || { echo "FAIL: srec_cat"; fail=1; }
expect_status "long lines" 0 "" "$vt" -p18F452,452F,PIC18 -nCODE w.sym w.hex -omcoff w.cof
gpvo w.cof >gpvo_lines.txt 2>&1 || { echo "FAIL: gpvo long lines"; cat gpvo_lines.txt; fail=1; }
check "long lines: line table" "2 0x100|2 0x102|2 0x104|2 0x106" \
  "$(awk '/^Line Number Table/ { on = 1; next } /^Symbol Table/ { on = 0 } on && $3 == "w.c" { printf "%s%s %s", sep, $1, $2; sep = "|" }' gpvo_lines.txt)"
check "long lines: no line cut to 16 bits (4464, in an auxiliary entry 7011)" "" "$(grep -E '^4464 | 7011 ' gpvo_lines.txt)"

# ---- the generic COFF and ICOFF of the program ------------------------------------------
expect_status "coff" 0 "" "$vt" -p18F452,PIC18 -nCODE lines.sym l.hex -ocoff g.cof
check "coff header bytes" "34 12 06 00 00 5b 3b 69" "$(od -An -tx1 -N8 g.cof | sed 's/^ //')"
check "coff flags" "03 01" "$(od -An -tx1 -j18 -N2 g.cof | sed 's/^ //')"
"$vt" -v -d g.cof >gdump.txt 2>/dev/null
check_contains "coff dump" gdump.txt "	Magic:		0x3412 (PIC12)" "Section 6: _text0: @0 size 0x14 lines 8 relocs 0 flags 0x20" \
  "(-2)	           structure tag 1 4[1]	point: tag 0, size 4, index" "	_table = 88: bss array[2] of array[3] of int" \
  "Symbol: _sum (2)" "00007:	10" "Symbol: _main (11)" "00010:	4"
expect_status "icoff" 0 "" "$vt" -p18F452 lines.sym l.hex -oicoff i.cof
check "icoff header" "01 81 00 06" "$(od -An -tx1 -N4 i.cof | sed 's/^ //')"
"$vt" -v -d i.cof >idump.txt 2>/dev/null
check_contains "icoff dump" idump.txt "	Magic:	0601" "	Flags:	0x1003 Stripped Executable New style syms" \
  "Section 5: init: @0 size 14 lines 0 flags 4040" "      global symbol 	_sum = E:CODE " "	          file name 	prog.obj"

# ---- round trips: read -> write -> read -> write gives the same file --------------------
mkdir rt && cd rt
for t in "coff g.cof -n_text0" "mcoff p.cof -nABS,_text0" "icoff i.cof"; do
  set -- $t
  "$vt" -p18F452,452F,PIC18 ${3:-} "../$2" -o$1 one.cof 2>/dev/null && "$vt" -p18F452,452F,PIC18 ${3:-} one.cof -o$1 two.cof 2>/dev/null \
    || { echo "FAIL: round trip $1 status"; fail=1; }
  cmp -s one.cof two.cof || { echo "FAIL: round trip $1 not stable"; fail=1; }
done
cd ..

# ---- a COFF file built byte by byte (Motorola 68K, big-endian) --------------------------
# header 20, one section header 40, 2 data bytes at 60, 2 line entries at 62,
# 4 symbol entries at 74 (".file" and its auxiliary entry, a long name, a short
# one), string table at 146.
{
  printf '\001\120\000\001\000\000\000\000\000\000\000\112\000\000\000\004\000\000\000\003'
  printf 'text\000\000\000\000\000\000\001\000\000\000\001\000\000\000\000\002\000\000\000\074'
  printf '\000\000\000\000\000\000\000\076\000\000\000\002\000\000\000\040'
  printf '\253\315'
  printf '\000\000\000\000\000\000\000\000\001\000\000\007'
  printf '.file\000\000\000\000\000\000\000\377\376\000\000\147\001'
  printf 'm.c\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000'
  printf '\000\000\000\000\000\000\000\004\000\000\001\000\000\001\000\044\002\000'
  printf 'x\000\000\000\000\000\000\000\000\000\000\020\377\377\000\004\006\000'
  printf '\000\000\000\020longer_name\000'
} >fixture.cof
check "fixture size" "162" "$(stat -c %s fixture.cof)"
check "fixture is the fuzz seed" "same" "$(cmp -s fixture.cof "$QUIL18_SOURCE/debugconv/tests/corpus/fuzz_vantrel_coff/fixture.cof" && echo same)"
SOURCE_DATE_EPOCH= "$vt" -v -d fixture.cof >fixture.txt 2>/dev/null
# The dump is golden: no tool of the Debian packages reads a 68K COFF file (binutils-multiarch
# has no COFF target for it). The symbols and lines read from it are checked just below; the PIC
# form of a real program is read by gpvo above.
check "fixture dump" "$(cat "$golden/coff_fixture.txt")" "$(cat fixture.txt)"
expect_status "fixture read" 0 "" "$vt" -p68000 fixture.cof -omorvel fixture.sym
check_contains "fixture symbols" fixture.sym "longer_name 100 " "x 10 "
check "fixture file, symbols and line" "m.c|x 10 0|7 100 0|longer_name 100 1 text" "$(sed -n '/^m.c$/,$p' fixture.sym | paste -sd '|')"

# ---- cut and damaged files ---------------------------------------------------------------
damaged() {   # file: every status is 0 or 1, a failure names its number, no sanitizer report
  local f=$1 name=$2 rc
  for mode in -d read; do
    if [ "$mode" = -d ]; then "$vt" -v -d "$f" >/dev/null 2>d_err.txt; rc=$?
    else "$vt" -p18F452,452F,PIC18 -nCODE "$f" -omorvel d_out.sym >/dev/null 2>d_err.txt; rc=$?; fi
    if grep -q 'Sanitizer\|runtime error' d_err.txt || [ "$rc" -gt 1 ]; then
      echo "FAIL: $name ($mode) status $rc"; head -n 5 d_err.txt; fail=1
    elif [ "$rc" = 1 ] && ! grep -q '([0-9]*)' d_err.txt; then
      echo "FAIL: $name ($mode) fails without a numbered message"; head -n 3 d_err.txt; fail=1
    fi
  done
}
for f in p.cof g.cof i.cof fixture.cof; do
  size=$(stat -c %s "$f")
  for n in 0 1 19 20 37 38 59 60 61 100 $((size / 2)) $((size - 5)) $((size - 1)); do
    [ "$n" -lt "$size" ] || continue
    head -c "$n" "$f" >cut.cof
    damaged cut.cof "$f cut at $n"
  done
  for at in 2 3 8 9 11 12 15 16 17 22 30 40 44 50 56 60 70 80 90 100 120 140; do
    [ "$at" -lt "$size" ] || continue
    cp "$f" flip.cof
    printf '\377' | dd of=flip.cof bs=1 seek="$at" conv=notrunc 2>/dev/null
    damaged flip.cof "$f with byte $at set"
  done
done
cp p.cof many.cof
printf '\350\003' | dd of=many.cof bs=1 seek=2 conv=notrunc 2>/dev/null
expect_status "1000 sections" 1 "(1037) short read on COFF" "$vt" many.cof -omorvel x.sym
head -c 10 p.cof >tiny.cof
expect_status "cut header" 1 "(1037) short read on COFF header" "$vt" -imcoff -d tiny.cof
cp fixture.cof badlen.cof
printf '\000\000\000\002' | dd of=badlen.cof bs=1 seek=146 conv=notrunc 2>/dev/null
expect_status "string table length 2" 1 "(1038) string table length too short" "$vt" -d badlen.cof
{ head -c 15 fixture.cof; printf '\001'; head -c 74 fixture.cof | tail -c 58; head -c 92 fixture.cof | tail -c 18; printf '\000\000\000\004'; } >badcount.cof
expect_status "auxiliary entry past the count" 1 "(1039) inconsistent symbol count" "$vt" -v -d badcount.cof
exit $fail
