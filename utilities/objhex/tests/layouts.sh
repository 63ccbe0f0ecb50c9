#!/usr/bin/env bash
# purlow's binary and executable layouts byte for byte. Each expected file is
# put together here field by field from the layout (header words and longs,
# tables, the image at its file offset), so a field that moves or takes a
# wrong value shows as the first differing byte. Then the relocation table of
# -R and -L in the image, and the segment table stored at "atxsegadr_".
source "$QUIL18_SOURCE/tests/testlib.sh"
purlow=$QUIL18_STAGE/bin/purlow
cd "$dir"
export SOURCE_DATE_EPOCH=1709646300     # 5 March 2024, 13:45 UTC: the -U, -D and -UB time stamps
obj() {     # obj <name> <description lines...>: an object from its description
  local name=$1; shift
  printf '%s\n' "$@" >"$name.txt"
  "$mkobj" "$name.txt" "$name.obj" || { echo "FAIL mkobj $name"; fail=1; }
}
# Expected bytes, as lower-case hex digits.
w16() { printf '%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }        # word, low byte first
w32() { w16 $(($1 & 0xFFFF)); w16 $(($1 >> 16 & 0xFFFF)); }         # long, low byte first
b16() { printf '%02x%02x' $(($1 >> 8 & 255)) $(($1 & 255)); }       # word, high byte first
b32() { b16 $(($1 >> 16 & 0xFFFF)); b16 $(($1 & 0xFFFF)); }
z() { local n=$1; while ((n-- > 0)); do printf 00; done; }          # n zero bytes
str() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }          # the bytes of a text
pad() { local t; t=$(str "$1"); printf '%s' "$t"; z $(($2 - ${#t} / 2)); }   # a text in an n-byte field
hexof() { od -An -v -tx1 "$1" | tr -d ' \n'; }
check_hex() {   # check_hex <name> <expected> <actual>: reports the first differing byte
  [ "$2" = "$3" ] && return
  local i=0
  while [ "${2:i:2}" = "${3:i:2}" ]; do i=$((i + 2)); done
  printf 'FAIL %s: %d bytes expected, %d written; first difference at offset 0x%X\n  expected %s\n  written  %s\n' \
    "$1" $((${#2} / 2)) $((${#3} / 2)) $((i / 2)) "${2:i:48}" "${3:i:48}"
  fail=1
}
golden() {  # golden <name> <expected hex> <purlow arguments...>: the output file, byte for byte
  local name=$1 want=$2; shift 2
  rm -f out.bin
  expect_status "$name" 0 "" "$purlow" "$@" out.bin
  check_hex "$name" "$want" "$(hexof out.bin)"
}
region() {  # region <hex file> <from> <to>: the image bytes [from, to) of an Intel HEX file
  srec_cat "$1" -intel -crop "$2" "$3" -offset -"$2" -o - -binary | od -An -v -tx1 | tr -d ' \n'
}

# ---- the headers of -N, -P, -E, -8 and -H over one program --------------------
# Text 0-9 (loaded from file offset 0x40), data 0x20-0x23, bss 0x24-0x2F.
exe_lines=("ident le PIC18" "text 0 text 0x00EF00F0" "text 8 text 0x1122" "text 0x20 data 0xA1A2A3A4"
  "sym 0 0x10 text __Ltext" "sym 0x0A 0x10 text __Htext" "sym 0x40 0x10 text __Btext" "sym 0x20 0x10 data __Ldata"
  "sym 0x24 0x10 data __Hdata" "sym 0x20 0x10 data __Bdata" "sym 0x24 0x10 bss __Lbss" "sym 0x30 0x10 bss __Hbss"
  "sym 0x30 0x10 bss __Bbss" "start 8")
obj exe "${exe_lines[@]}" "end"
obj exestack "${exe_lines[@]}" "sym 0x50 0x10 bss __Bstack" "sym 0x60 0x10 bss __Hstack" "end"
img=$(printf 00ef00f0; z 4; printf 1122; z 22; printf a1a2a3a4)     # the image, addresses 0-0x23

# -N: magic, header length, __Htext, data size, bss size, 0, base + __Hbss, 0.
golden "-N" "$(w32 0x04100301; w32 32; w32 0x0A; w32 4; w32 0x0C; w32 0; w32 0x10030; w32 0; printf %s "$img")" -N exe.obj
golden "-N with a base" "$(w32 0x04100301; w32 32; w32 0x0A; w32 4; w32 0x0C; w32 0; w32 0x2030; w32 0; printf %s "$img")" \
  -N0x2000 exe.obj
golden "-N -V: numbers high byte first" \
  "$(b32 0x04100301; b32 32; b32 0x0A; b32 4; b32 0x0C; b32 0; b32 0x10030; b32 0; printf %s "$img")" -N -V exe.obj
# -P: 0x601A, __Htext, __Lbss - __Htext, __Hbss - __Lbss, symbol bytes, 10 zero bytes.
golden "-P" "$(w16 0x601A; w32 0x0A; w32 0x1A; w32 0x0C; w32 0; z 10; printf %s "$img")" -P exe.obj
obj p0 "ident le PIC18" "text 0 text 0xEF00" "text 6 text 0x11" "end"
golden "-P with a base: the base as a long at address 2" "$(w16 0x601A; z 26; printf ef00; w32 0x1234; printf 11)" \
  -P0x1234 p0.obj
# -P -S: 14-byte symbols (name, value, type by psect) and the relocations of
# type 4 as a first address and distances (254 skipped per byte 1), ascending.
obj prel "ident le PIC18" "text 0x300 text 0xAABBCCDD" "reloc 0 4 text" "reloc 2 4 text" \
  "text 0 text 0x0102030405060708" "reloc 0 4 text" "reloc 2 2 text" "reloc 4 4 text" \
  "sym 0 0x10 text _main" "sym 0x300 0x10 bss _buffer_long" "sym 0x10 0x10 data _d" "sym 5 0 abs x" "end"
golden "-P -S: symbols and relocations behind the image" \
  "$(w16 0x601A; w32 0; w32 0; w32 0; w32 56; z 10; printf 0102030405060708; z 0x2F8; printf aabbccdd
     pad _main 8; w32 0; w16 0xA200; pad _buffer_ 8; w32 0x300; w16 0xA100; pad _d 8; w32 0x10; w16 0xA400
     pad x 8; w32 5; w16 0; w32 0; printf 04; printf 01010102; printf 02; printf 00; printf 00)" -P -Sprel.sym prel.obj
[ -e prel.sym ] && { echo "FAIL -P -S: a symbol file was written"; fail=1; }
# -E: "MZ", load size mod 512, 512-byte pages, relocations, header paragraphs,
# minimum and maximum extra memory, stack segment and pointer, start; the
# image at offset 256 and zero bytes up to the load size (__Btext + text size).
mz() {      # mz <min> <max> <stack segment> <stack pointer>: the "MZ" header of exe.obj, the image, the padding
  w16 0x5A4D; w16 0x14A; w16 1; w16 0; w16 16; w16 $1; w16 $2; w16 $3; w16 $4; w16 0; w16 8; w16 0; w16 0; z 230
  printf %s "$img"; z $((0x14A - 0x124))
}
golden "-E" "$(mz 0x100 0x1000 2 0x830)" -E exe.obj
golden "-E with a base" "$(mz 0x100 0x203 2 0x830)" -E0x2000 exe.obj
golden "-E with a stack" "$(mz 0x100 0x1000 5 0x60)" -E exestack.obj
# -8: two group descriptors {form, length, 0, minimum, maximum} in paragraphs.
golden "-8" "$(printf 01; w16 2; w16 0; w16 2; w16 2; printf 02; w16 2; w16 0; w16 0x102; w16 0x1002; z 110; printf %s "$img")" \
  -8 exe.obj
# -H: "HL", identification, header length, image length, machine name.
golden "-H" "$(str HL; str QUIL18; w32 32; w32 0x24; pad PIC18 16; printf %s "$img")" -H exe.obj
golden "-H -F with an end" "$(str HL; str QUIL18; w32 32; w32 0x40; pad PIC18 16; printf %s "$img"; z 28)" -H -F0,40h exe.obj

# ---- -B: the file begins at the -B address (else the lowest written one) -------
obj b16 "ident le PIC18" "text 0x100 text 0x000102030405060708090A0B0C0D0E0F" \
  "text 0x120 text 0x101112131415161718191A1B1C1D1E1F" "end"
lo=000102030405060708090a0b0c0d0e0f hi=101112131415161718191a1b1c1d1e1f
golden "-B0x100: 0x30 bytes, the gap zero" "$lo$(z 16)$hi" -B0x100 b16.obj
golden "-B256 is decimal" "$lo$(z 16)$hi" -B256 b16.obj
golden "-B without an address" "$lo$(z 16)$hi" -B b16.obj
golden "-B0xF0: data at offset 0x10" "$(z 16)$lo$(z 16)$hi" -B0xF0 b16.obj
golden "-B -F: the gap in the fill value" "$lo$(printf 'ff%.0s' {1..16})$hi" -B0x100 -F b16.obj
golden "-B -F1234h: the fill pattern low byte first" "$lo$(printf '3412%.0s' {1..8})$hi" -B0x100 -F1234h b16.obj
golden "-B -F with an end: padded up to it" "$lo$(z 16)$hi$(z 16)" -B0x100 -F0,140h b16.obj

# ---- -U: the COFF-like file ------------------------------------------------------
coff_lines=("ident le PIC18" "text 0 text 0x00EF00F0" "text 8 text 0x1122" "text 0x20 data 0xA1A2A3A4"
  "sym 0x0C 0x10 text __Htext" "sym 0x20 0x10 data __Ldata" "sym 0x24 0x10 data __Hdata")
coff_tail=("sym 0x24 0x10 bss __Lbss" "sym 0x31 0x10 bss __Hbss" "sym 8 0x16 - x_ext" "sym 9 0x10 abs y" "start 8" "end")
obj coff "${coff_lines[@]}" "sym 0x20 0x10 data __Bdata" "${coff_tail[@]}"
obj coffnb "${coff_lines[@]}" "${coff_tail[@]}"
coff() {    # coff <magic> <optional header magic> <__Bdata> <name:value:section>...: the -U file of coff.obj
  local magic=$1 omagic=$2 bdata=$3 off=168 n=$(($# - 3)) e nm val sec strings=4 syms="" names=""
  shift 3
  for e in "$@"; do
    IFS=: read -r nm val sec <<<"$e"
    syms+=$(z 4; w32 $strings; w32 $val; w16 $sec; w16 0; printf 0200)
    names+=$(str "$nm")00
    strings=$((strings + ${#nm} + 1))
  done
  w16 $magic; w16 3; w32 $SOURCE_DATE_EPOCH; w32 $((off + bdata + 4)); w32 $n; w16 28; w16 0x207
  w16 $omagic; w16 0; w32 0x0C; w32 4; w32 0x10; w32 8; w32 0; w32 0x20
  pad .text 8; w32 0; w32 0; w32 0x0C; w32 $off; z 12; w32 0x20
  pad .data 8; w32 0x20; w32 0x20; w32 4; w32 $((off + bdata)); z 12; w32 0x40
  pad .bss 8; w32 0x24; w32 0x24; w32 0x10; w32 0; z 12; w32 0x80
  printf 00ef00f0; z 4; printf 1122; z 2; z $((bdata - 12)); printf a1a2a3a4
  printf '%s' "$syms"; w32 $strings; printf '%s' "$names"
}
syms_u=(__Htext:0x0C:1 __Ldata:0x20:2 __Hdata:0x24:2)
syms_b=(__Lbss:0x24:3 __Hbss:0x31:3 x_ext:8:0 y:9:-1)
golden "-U" "$(coff 0x150 0x10B 0x20 "${syms_u[@]}" __Bdata:0x20:2 "${syms_b[@]}")" -U coff.obj
golden "-Ut: __Bdata from __Htext" "$(coff 0x198 0x107 0x0C "${syms_u[@]}" "${syms_b[@]}")" -Ut coffnb.obj
"$purlow" -U0x1234 coff.obj out.bin && check "-U with a magic" "3412" "$(hexof out.bin | head -c 4)"

# ---- -A and -x: segments with their bytes, relocations and symbols ---------------
seg_lines=("ident le PIC18" "segment 8 0 5 0 text" "segment 0x14 0x20 3 0x20 data"
  "text 0 text 0x00EF00F011223344" "text 0x20 data 0xA1A2A3A4" "reloc 2 2 data"
  "xsym 0 0x10 0 text _main" "xsym 0x20 0x10 3 data _d" "sym 0x99 0x10 text _other" "start 2")
obj seg "${seg_lines[@]}" "end"
obj seg386 "${seg_lines[@]}" "sym 1 0 - is386" "sym 1 0 - large_code" "end"
xsyms=$(w32 0; w16 0x10; w16 0; str _main; printf 00; w32 0x20; w16 0x10; w16 3; str _d; printf 00)   # 25 bytes
seg_a() {   # seg_a <flags> <relocation item size>: the -A0x100 file of seg.obj
  local r=$2
  str Q8; w16 96; w16 2; z 2; w16 2; w16 5; w16 $1; w16 0x100; w32 $((141 + r)); w32 2; z 8
  w16 1; w16 5; w32 96; w32 16; w32 16; w32 0; w32 0; z 8                 # text: rounded to 16, all present
  w16 3; w16 3; w32 112; w32 4; w32 0x20; w32 $r; w32 1; z 8             # data: 4 of 0x20 bytes present
  printf 00ef00f011223344; z 8; printf a1a2a3a4
  if ((r == 4)); then w32 2; else w16 2; fi                              # the relocation at data + 2
  printf %s "$xsyms"
}
golden "-A" "$(seg_a 4 2)" -A0x100 seg.obj
golden "-A with is386 and large_code" "$(seg_a 10 4)" -A0x100 seg386.obj
golden "-x386" \
  "$(w16 0x206; w16 44; w32 8; w32 4; w32 0x10; w32 25; z 8; str Jd; w16 0xD807; z 20; w32 96; w32 96; printf 0102; w16 5; z 32
     w16 1; w16 0x8048; w16 5; z 2; w32 192; w32 8; w32 8; w32 0; z 8
     w16 2; w16 0x8044; w16 3; z 2; w32 200; w32 4; w32 0x14; w32 0x20; z 8
     w16 3; w16 1; z 4; w32 204; w32 25; z 16
     printf 00ef00f011223344a1a2a3a4; printf %s "$xsyms")" -x386 seg.obj
for m in "ll:6964$(w16 0xD867)" "l86:6964$(w16 0xD847)" "sl:6964$(w16 0xD827)" "i86:6964$(w16 0xD807)"; do
  "$purlow" -x${m%%:*} seg.obj out.bin && check "-x${m%%:*}: letters and model word" "${m#*:}" "$(hexof out.bin | cut -c57-64)"
done
# The segment table into the image at "atxsegadr_": address, size, selector, code flag.
obj segtab "${seg_lines[@]}" "sym 0x40 0 - atxsegadr_" "end"
"$purlow" -g segtab.obj out.hex
check_hex "-g: segment table at atxsegadr_" "$(w32 0; w32 8; w16 5; w16 1; w32 0x20; w32 0x14; w16 3; w16 0)" \
  "$(region out.hex 0x40 0x58)"

# ---- -D: the debug file ----------------------------------------------------------
# Page 0 has bytes in both halves, page 1 only in its second, page 2 only in its first.
obj dbg "ident le PIC18" "text 0x10 text 0x0102" "text 0x3F0 text 0x0304" "text 0x600 text 0x05" "text 0x800 text 0x06" \
  "start 0" "end"
golden "-D" \
  "$(w16 1; w16 2; w16 0; w16 3; w16 4; z 246
     printf 07; pad dbg.obj 63; printf 07; str ' 5Mar24'; w16 1345; z 20; printf 0b; str 'MOR-VEL PIC'
     printf 12; pad 'QUIL-18 debug file' 30; z 50; w16 5; w16 6; z 4; w16 1; printf 05; pad PIC18 8; z 50
     z 16; printf 0102; z 494; z 0x1F0; printf 0304; z 14; printf 05; z 511; printf 06; z 511
     w16 0x10; w16 0x1FF; w16 0x200; w16 0x3F1; z 4; w16 0x600; w16 0x600; w16 0x800; w16 0x800; z 1004)" -D dbg.obj

# ---- -UB: the binary record format ---------------------------------------------
crc16() {   # CRC-16, polynomial 0x8005, data bits low first into a register shifted left, from 0
  python3 -c 'import sys
c = 0
for b in bytes.fromhex(sys.argv[1]):
    for i in range(8):
        bit = (c >> 15 ^ b >> i) & 1
        c = c << 1 & 0xFFFF
        if bit: c ^= 0x8005
print(c)' "$1"
}
obj ub "ident le PIC18" "text 0x100 text 0x0102" "text 0x104 text 0x03" "sym 0x100 0x10 text _main" \
  "sym 0x200 0x16 - _ext" "sym 0x10 0 data 1abc" "sym 0x20 0 foo y" "start 0x100" "end"
date_rec=4d0503183f
body=$(printf 0104031005031803; str out
  printf 4c02; w16 1; w32 0x100; printf 05; str _main; printf 000000      # global, class "text"
  printf 4c05; w16 0; w32 0x200; printf 04; str _ext; printf 000000       # external
  printf 4c04; w16 3; w32 0x10; printf 05; str '#1abc'; printf 000000     # local, class "data", a digit first
  printf 4c03; w16 0; w32 0x20; printf 01; str y; printf 000000           # local, no class
  printf 5101; w32 0x100; printf 39020102; printf 5101; w32 0x104; printf 390103
  printf 3d0000; w32 0x100)
golden "-UB" "$date_rec$(w16 $(crc16 $date_rec))$body$(w16 $(crc16 $body))ff" -UB ub.obj

# ---- -R and -L: the relocation table in the image ------------------------------------
rel_lines=("ident le PIC18" "text 0 text 0x00EF00F0" "reloc 0 0x82 text" "reloc 2 0x82 _TEXT"
  "text 0x12 data 0x5566" "reloc 0 0x82 data" "sym 0x20 0x10 data __Bdata" "sym 0x40 0x10 bss __Bbss"
  "sym 0x18 0x10 bss __Lbss" "sym 0x50 0 - _rtab" "start 0")
obj rel "${rel_lines[@]}" "end"
obj relfar "${rel_lines[@]}" "text 0x10010 text 0x7788" "reloc 1 0x82 text" "end"
obj rel2 "${rel_lines[@]/0x82/2}" "end"
obj rel2far "${rel_lines[@]/0x82/2}" "text 0x10010 text 0x7788" "reloc 1 2 text" "end"
"$purlow" -R rel2.obj out.hex && check_hex "-R: count and items at __Lbss" "$(w16 3; w16 0; w16 2; w16 0x12)" \
  "$(region out.hex 0x18 0x20)"
"$purlow" -R_rtab rel2.obj out.hex && check_hex "-R<symbol>" "$(w16 3; w16 0; w16 2; w16 0x12)" "$(region out.hex 0x50 0x58)"
"$purlow" -L relfar.obj out.hex && check_hex "-L: each item low word, high word" \
  "$(w16 4; w16 0; w16 0; w16 2; w16 0; w16 0x12; w16 0; w16 0x11; w16 1)" "$(region out.hex 0x18 0x2A)"
# -8 -L: per group (code, then data) a count and the items as (offset, paragraph).
golden "-8 -L" \
  "$(printf 01; w16 2; w16 0; w16 2; w16 2; printf 02; w16 3; w16 0; w16 0x103; w16 0x1005; z 110
     printf 00ef00f0; z 14; printf 5566; z 4; w16 2; w16 0; w16 0; w16 2; w16 0; w16 1; w16 2; w16 1)" -8 -L rel.obj
# -E -LDos_hdr: the items in the header from offset 64.
golden "-E -LDos_hdr" \
  "$(w16 0x5A4D; w16 0x120; w16 1; w16 3; w16 16; w16 0x100; w16 0x1002; w16 2; w16 0x800; w16 0; w16 0; w16 0; w16 64
     z 38; w16 0; w16 0; w16 2; w16 0; w16 2; w16 1; z 180; printf 00ef00f0; z 14; printf 5566; z 12)" -E -LDos_hdr rel.obj
expect_status "-R with an item above 0xFFFE" 1 "(418) image too big" "$purlow" -R rel2far.obj out.hex
expect_status "-R with long items" 1 "(419) object file is not absolute" "$purlow" -R rel.obj out.hex
exit $fail
