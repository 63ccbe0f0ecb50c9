#!/usr/bin/env bash
# The outputs of one small program in their forms: a big-endian object links
# to the same symbols as the little-endian one (the output keeps the first
# module's byte orders); the plain symbol file (-D); segment selectors with
# SEGMENT and XSYM records (-G); relocations kept in the output (-L);
# relocatable output (-R) that links again to the same addresses; and the
# address-space form of the symbol file (-H with -V).
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
cd "$dir"
for order in le be; do
  cat >$order.txt <<EOF2
ident $order PIC18 3 5
psect 0x10 text
psect 0x10 data
text 0 text 0 0 0 0
reloc 0 0x22 v
reloc 2 0x12 data
text 0 data 1 2 3 4
sym 0 0x10 text _main
sym 2 0x10 data v
sym 0 0x16 - ext
start 0 text
end
EOF2
  $mkobj $order.txt $order.obj || { echo "FAIL: mkobj $order"; exit 1; }
done
place=(-Ptext=100h,data=300h -Uext_pulled)
# ext is referenced but defined nowhere: -I turns the error into a warning.
expect_status "undefined" 1 "(500) undefined symbols:" "$bin/bindle" "${place[@]}" -H+le.sym -ol.obj le.obj
check "undefined: one line each" "$(printf '\text (le.obj)\n\text_pulled ()')" "$(tail -n 2 err.txt)"
place+=(-I)
expect_status "little-endian" 0 "(595) undefined symbols:" "$bin/bindle" "${place[@]}" -H+le.sym -C0 -ole.bin le.obj
expect_status "big-endian" 0 "(595) undefined symbols:" "$bin/bindle" "${place[@]}" -H+be.sym -C0 -obe.bin be.obj
check "same symbols either way" "$(cat le.sym)" "$(cat be.sym)"
check "fields in each order" "02 03 00 03 | 03 02 03 00" \
  "$(od -An -tx1 -j256 -N4 le.bin | xargs) | $(od -An -tx1 -j256 -N4 be.bin | xargs)"
expect_status "big-endian object" 0 "(595)" "$bin/bindle" "${place[@]}" -ol.obj be.obj
check "output keeps the byte orders" "order4 3 2 1 0 order2 1 0" \
  "$("$bin/objdump18" l.obj | grep -o 'order4 [0-9 ]* order2 [0-9] [0-9]')"

# The plain symbol file: defined ordinary symbols and undefined references.
"$bin/bindle" "${place[@]}" -Dplain.sym -ol.obj le.obj 2>/dev/null
check_contains "plain symbol file" plain.sym "0100 _main" "0302 v" "0000 ext" "0300 __Ldata"
check "plain symbol file: four hex digits, a name" "" "$(grep -v '^[0-9A-F]\{4\} [^ ]*$' plain.sym)"

# -G: selectors from the formula, SEGMENT records, XSYM in place of SYM.
"$bin/bindle" "${place[@]}" -GA/100h -ol.obj le.obj 2>/dev/null
"$bin/objdump18" l.obj >dump.txt
check_contains "-G" dump.txt "SEGMENT" "XSYM"
check "-G: no SYM records" "" "$(grep ' SYM ' dump.txt)"
check "-G: selectors (load / 100h)" "1 3" "$(grep -o 'load 0x[13]00 selector [0-9]*' dump.txt | awk '{ print $4 }' | xargs)"

# -L: each simple relocation goes out as a RELOC entry naming its psect.
"$bin/bindle" "${place[@]}" -L -ol.obj le.obj 2>/dev/null
check "-L: relocations kept" 2 "$("$bin/objdump18" l.obj | grep -c 'type 0x02 name "data"')"

# -R, then a second link: the same addresses and bytes as one link.
expect_status "relocatable" 0 "" "$bin/bindle" -R -or.obj le.obj
"$bin/bindle" "${place[@]}" -H+r.sym -C0 -or.bin r.obj 2>/dev/null
check "relinked: symbols" "$(grep -E '^(_main|v) ' le.sym)" "$(grep -E '^(_main|v) ' r.sym)"
check "relinked: image" "$(od -An -tx1 le.bin)" "$(od -An -tx1 r.bin)"

# The address-space form: every symbol and segment with its space's name.
cat >spaces.map <<'EOF2'
# address spaces
OTHER	- NONE
PIC18 - ABSSPACE
	text CODESPACE
	data DATASPACE
PIC16 - WRONG
	text WRONG
EOF2
"$bin/bindle" "${place[@]}" -H+a.sym -Vspaces.map -ol.obj le.obj 2>/dev/null
check_contains "address-space form" a.sym "SY _main CODESPACE:100" "SY v DATASPACE:302" "SG data DATASPACE:300 303"
check "address-space form: no %locals" "" "$(grep '%' a.sym)"
grep -v PIC18 spaces.map >other.map
expect_status "avmap without the machine" 1 "(464)" "$bin/bindle" "${place[@]}" -H+a.sym -Vother.map -ol.obj le.obj
exit $fail
