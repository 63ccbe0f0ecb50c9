#!/usr/bin/env bash
# ELF and DWARF from small inputs, read back by readelf and llvm-dwarfdump:
# the line-number program's opcodes for every kind of address and line
# step, sequences ended by a repeated line, sections without data, and an
# input without an SDB file (no DWARF sections).
source "$QUIL18_SOURCE/tests/testlib.sh"
vt=$QUIL18_STAGE/bin/vantrel
cd "$dir"
command -v llvm-dwarfdump >/dev/null && command -v readelf >/dev/null \
  || { echo "FAIL: readelf or llvm-dwarfdump is not installed (scripts/install-deps.sh)"; exit 1; }

printf '[p ]\n[d edition pro ]\n"1 m.c\n[v _f `(v  1 e 0 0 ]\n{\n"2\n[v _k `i  1 a 2 0 ]\n"90\n} 2\n' >m.sdb
# Line steps: address +15, +16, +31, +32 with line +1; line +10, -6, +9, -5;
# a repeated line ends the sequence and the next row starts a new one.
{
  printf '%%segments\ntext 100 1FF CODE 100\nram 20 2F RAM 20\n%%locals\nm.obj\nm.c\n'
  printf '_f 100 0 CODE\n??_f 20 0 RAM\n__end_of_f 1E0 0 CODE\n'
  for row in "1 100" "2 10F" "3 11F" "4 13E" "5 15E" "15 15F" "9 160" "18 161" "13 162" "13 170" "20 180"; do
    printf '%s 0 CODE\n' "$row"
  done
} >m.sym
expect_status "elf" 0 "" "$vt" -p18F452 m.sym -oelf
llvm-dwarfdump --verify m.elf >verify.txt 2>&1
check_contains "verify" verify.txt "No errors."
llvm-dwarfdump --debug-line --debug-info m.elf >dwarf.txt 2>/dev/null
check "line rows" "100 1|10f 2|11f 3|13e 4|15e 5|15f 15|160 9|161 18|162 13|170 13 end|180 20|181 20 end" \
  "$(awk '/^0x0000000000/ { a = substr($1, 15); sub(/^0+/, "", a); printf "%s %s%s|", a, $2, ($NF == "end_sequence" ? " end" : "") }' dwarf.txt | sed 's/|$//')"
check_contains "function" dwarf.txt 'DW_AT_name	("_f")' 'DW_AT_low_pc	(0x0100)' 'DW_AT_high_pc	(0x01e0)' \
  'DW_AT_name	("_k")' 'DW_AT_location	(DW_OP_addr 0x20)' 'DW_AT_frame_base	(DW_OP_addr 0x20)'
# The opcodes themselves: a special opcode alone for +15, DW_LNS_const_add_pc
# for +16 and +31, DW_LNS_advance_pc for +32, DW_LNS_advance_line for +10 and -6.
llvm-dwarfdump --debug-line --verbose m.elf >verbose.txt 2>/dev/null
check "const_add_pc twice" "2" "$(grep -c ': 08 DW_LNS_const_add_pc' verbose.txt)"
check "advance_line for +10 and -6 and each sequence start" "4" "$(grep -c ': 03 DW_LNS_advance_line' verbose.txt)"

# The own dump lists the file without a warning; its line matrix is the one
# llvm-dwarfdump decodes, and its sections are the ones readelf lists.
"$vt" -d m.elf >dump.txt 2>dump_err.txt
check "dump: no messages" "" "$(cat dump_err.txt)"
check_contains "dump" dump.txt "Compilation Unit 1 @ 0x00000000" "  +subprogram (" '   name[string] = "_f"' \
  "Statement program sequence 2" "     name[string] = \"_k\""
check "dump rows" "$(awk '/^0x0000000000/ { a = substr($1, 3); printf "%s %s|", a, $2 }' dwarf.txt)" \
  "$(awk '/^[0-9][0-9][0-9][0-9][0-9]:  [0-9A-F]+  / { printf "%s %s|", tolower($2), $4 }' dump.txt)"
check "dump sections" "$(readelf -S m.elf | awk '/^  \[ *[0-9]+\]/ { sub(/^  \[ *[0-9]+\] */, ""); print $1 }' | sed 's/^NULL$//' | tr '\n' ' ')" \
  "$(sed '/^Program Headers/,$d' dump.txt | awk '/^[0-9A-F][0-9A-F][0-9A-F][0-9A-F]  / { if (substr($0, 7, 20) ~ /^ +$/) print ""; else print $2 }' | tr '\n' ' ')"
# Damaged files: the dump stops with its message and warning 634.
head -c 40 m.elf >short.elf
expect_status "short header" 1 "(1037) short read on ELF header" "$vt" -ielf -d short.elf
check_contains "short header: 634" "$dir/err.txt" '(634) error dumping "short.elf"'
size=$(stat -c %s m.elf)
head -c $((size - 8)) m.elf >cut.elf
expect_status "cut program headers" 1 "(1037) short read on ELF program headers" "$vt" -d cut.elf

# A function the symbol file does not hold (left out by the linker) has no
# DIE and gives no warning; a function whose body holds only line records has
# no children; a variable without an address is warning 1643 and no DIE. A
# static `_d` hides no basic type `d` from the variables after it.
printf '[p ]\n[d edition pro ]\n"1 n.c\n[v _f `(v  1 e 0 0 ]\n{\n"2\n[v _k `i  1 a 2 0 ]\n"9\n} 2\n%b%b%b' \
  '[v _g `(v  1 e 0 0 ]\n{\n"12\n[v _j `i  1 a 2 0 ]\n"14\n} 12\n' \
  '[v _h `(v  1 e 0 0 ]\n{\n"20\n"21\n} 20\n' '[v _lost `i  1 e 2 0 ]\n[v _kept `i  1 e 2 0 ]\n[v _d `d  1 s 3 _d ]\n[v _e `d  1 s 3 _e ]\n' >n.sdb
printf '%%segments\ntext 100 1FF CODE 100\nram 20 2F RAM 20\n%%locals\nn.obj\nn.c\n%b%b' \
  '_f 100 0 CODE\n??_f 20 0 RAM\n__end_of_f 140 0 CODE\n_h 140 0 CODE\n__end_of_h 150 0 CODE\n_kept 24 0 RAM\n_d 26 0 RAM\n_e 29 0 RAM\n' \
  '2 100 0 CODE\n9 13E 0 CODE\n20 140 0 CODE\n21 148 0 CODE\n' >n.sym
expect_status "unlinked" 0 "(1643) DWARF: Can't find variable location: '_lost'" "$vt" -p18F452 n.sym -oelf
check "unlinked: one message" "1" "$(grep -c . "$dir/err.txt")"
llvm-dwarfdump --verify n.elf >verify2.txt 2>&1
check_contains "unlinked: verify" verify2.txt "No errors."
check "unlinked: no verify warnings" "" "$(grep -i 'warning' verify2.txt)"
llvm-dwarfdump --debug-info n.elf >info2.txt 2>/dev/null
check "unlinked: DIE names" '"_f" "_k" "_h" "_kept" "_d" "_e"' \
  "$(awk '/DW_TAG_(subprogram|variable)/ { want = 1 } want && /DW_AT_name/ { sub(/.*\(/, ""); sub(/\).*/, ""); printf "%s ", $0; want = 0 }' info2.txt | sed 's/ $//')"
check_contains "unlinked: h without children" info2.txt 'DW_AT_low_pc	(0x0140)'
check "static d: its type" 'double double' \
  "$(awk '/DW_AT_name/ { n = $0 } /DW_AT_type/ && n ~ /"_[de]"/ { sub(/^[^"]*"/, ""); sub(/".*/, ""); print }' info2.txt | tr '\n' ' ' | sed 's/ $//')"

# A reentrant function (no blocks in the symbol file) keeps its autos and
# parameters at their offsets from the frame register fsr2 (number 16 of the
# converter's PIC18 registers); a function with a parameter block only has
# its parameters there at fixed addresses, and that block is its frame base.
printf '[p ]\n[d edition pro ]\n"1 r.c\n[v _r `(i  1 e 2 0 ]\n{\n"2\n[v _k `i  1 a 2 -2 ]\n[v _j `uc  1 a 1 -3 ]\n%b' \
  '"1\n[v _n `i  1 p 2 0 ]\n"5\n} 3\n"7\n[v _q `(v  1 e 0 0 ]\n{\n"7\n[v _m `i  1 p 2 0 ]\n"8\n} 0\n' >r.sdb
printf '%%segments\ntext 100 1FF CODE 100\nram 20 2F RAM 20\n%%locals\nr.obj\nr.c\n%b' \
  '_r 100 0 CODE\n__end_of_r 140 0 CODE\n_q 140 0 CODE\n__end_of_q 150 0 CODE\n?_q 28 0 RAM\n2 100 0 CODE\n5 13E 0 CODE\n8 140 0 CODE\n' >r.sym
expect_status "reentrant" 0 "" "$vt" -p18F452 r.sym -oelf
llvm-dwarfdump --verify r.elf >verify3.txt 2>&1
check_contains "reentrant: verify" verify3.txt "No errors."
check "reentrant: locations" \
  "_r DW_OP_bregx 0x10 +0|_k DW_OP_fbreg -2|_j DW_OP_fbreg -3|_n DW_OP_fbreg +0|_q DW_OP_addr 0x28|_m DW_OP_addr 0x28" \
  "$(llvm-dwarfdump --debug-info r.elf 2>/dev/null | awk '/DW_AT_name/ { n = $0; sub(/.*\("/, "", n); sub(/"\).*/, "", n) }
     /DW_AT_(frame_base|location)/ { v = $0; sub(/.*\(/, "", v); sub(/\)$/, "", v); printf "%s %s|", n, v }' | sed 's/|$//')"

# Numbers wider than the narrowest constant forms: a structure of 400 bytes
# (one of 255 keeps the 1-byte form), a structure and a variable declared past
# line 65535 (a typedef at line 300 keeps the 2-byte form) are written in a
# wider form, never cut to the narrow one; llvm-dwarfdump reads each number.
printf '[p ]\n[d edition pro ]\n"1 w.c\n%b%b' \
  '[s S1 big 400 `i 1 x 2 0\n`i 1 y 2 398 ]\n[s S2 edge 255 `uc 1 a 1 0\n`uc 1 b 1 254 ]\n[v _big `S1  1 e 400 0 ]\n' \
  '[v _edge `S2  1 e 255 0 ]\n"300\n[v ty `i  1 t 2 ]\n[v _t `ty  1 e 2 0 ]\n"70000\n[s S3 far 2 `i 1 z 2 0 ]\n[v _far `S3  1 e 2 0 ]\n' >w.sdb
printf '%%segments\nram 20 4FF RAM 20\n%%locals\nw.obj\nw.c\n_big 20 0 RAM\n_edge 1B0 0 RAM\n_t 2AF 0 RAM\n_far 2B1 0 RAM\n' >w.sym
expect_status "wide numbers" 0 "" "$vt" -p18F452 w.sym -oelf
llvm-dwarfdump --verify w.elf >verify4.txt 2>&1
check_contains "wide numbers: verify" verify4.txt "No errors."
check "wide numbers" "big 0x0190 1|_big - 1|edge 0xff 1|_edge - 1|ty - 300|_t - 300|far 0x02 70000|_far - 70000" \
  "$(llvm-dwarfdump --debug-info w.elf 2>/dev/null | awk '
     function put() { if (n != "") printf "%s %s %s|", n, (s == "" ? "-" : s), l; n = ""; s = ""; l = "" }
     /DW_TAG_/ { put() } /DW_TAG_(structure_type|variable|typedef)/ { want = 1; next } /DW_TAG_/ { want = 0 }
     want && /DW_AT_name/ { n = $0; sub(/.*\("/, "", n); sub(/"\).*/, "", n) }
     want && /DW_AT_byte_size/ { s = $0; sub(/.*\(/, "", s); sub(/\).*/, "", s) }
     want && /DW_AT_decl_line/ { l = $0; sub(/.*\(/, "", l); sub(/\).*/, "", l) }
     END { put() }' | sed 's/|$//')"

# Sections: text has data only when an image is given; ram never has.
readelf -S m.elf >sections.txt 2>&1
check_contains "no data" sections.txt " text              NOBITS          00000100" " ram               NOBITS          00000020"
printf ':0401000001020304F1\n:00000001FF\n' >m.hex
"$vt" -p18F452 m.sym m.hex -oelf data.elf 2>/dev/null
readelf -S -l data.elf >sections2.txt 2>&1
# The section holds its whole length in the file: the block, then zeros
# (not the bytes of the sections after it).
check_contains "data" sections2.txt " text              PROGBITS        00000100 000034 000100" "LOAD           0x000034 0x00000100 0x00000100 0x00100 0x00100"
check "data bytes" "0102030400000000000000000000000000" \
  "$(readelf -x text data.elf 2>/dev/null | awk '/^  0x/ { s = substr($0, 14, 36); gsub(/ /, "", s); printf "%s", s }' | cut -c1-34)"
check "data bytes: zeros to the end" "$(printf '%0504d' 0)" \
  "$(readelf -x text data.elf 2>/dev/null | awk '/^  0x/ { s = substr($0, 14, 36); gsub(/ /, "", s); printf "%s", s }' | cut -c9-)"

# Without an SDB file: an ELF without DWARF sections.
printf 'x 10\n_y 20 0 RAM\n' >plain.sym
expect_status "no scope" 0 "" "$vt" plain.sym -oelf
check "no DWARF" "" "$(readelf -S plain.elf | grep debug_)"
check_contains "absolute symbol" <(readelf -s plain.elf 2>/dev/null) "ABS x"
"$vt" -d plain.elf >plain_dump.txt 2>&1
check_contains "no DWARF" plain_dump.txt "No DWARF found"
exit $fail
