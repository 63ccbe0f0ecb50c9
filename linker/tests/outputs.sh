#!/usr/bin/env bash
# The outputs of one small program in their forms: a big-endian object links
# to the same symbols as the little-endian one (the output keeps the first
# module's byte orders); the plain symbol file (-D); segment selectors with
# SEGMENT and XSYM records (-G); relocations kept in the output (-L);
# relocatable output (-R) that links again to the same addresses, also from
# asteron's objects, and 510 for what cannot stay relocatable; and the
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
# A failed link removes a stale output of an earlier run, but never an
# output that is no regular file: a pipe (or /dev/null) given as the output
# or the symbol file stays what it is.
# (The link stops before it opens either, so no reader is needed.)
mkfifo out.fifo sym.fifo
expect_status "undefined, outputs to pipes" 1 "(500) undefined symbols:" "$bin/bindle" "${place[@]}" -H+sym.fifo -oout.fifo le.obj
check "pipes given as outputs stay pipes" "yes yes" "$([ -p out.fifo ] && echo yes) $([ -p sym.fifo ] && echo yes)"
echo stale >stale.obj
expect_status "undefined, a stale output" 1 "(500) undefined symbols:" "$bin/bindle" "${place[@]}" -ostale.obj le.obj
check "a stale output goes" "" "$(ls stale.obj 2>/dev/null)"
place+=(-I)
expect_status "little-endian" 0 "(595) undefined symbols:" "$bin/bindle" "${place[@]}" -H+le.sym -C0 -ole.bin le.obj
expect_status "big-endian" 0 "(595) undefined symbols:" "$bin/bindle" "${place[@]}" -H+be.sym -C0 -obe.bin be.obj
check "same symbols either way" "$(grep -v '^le.obj$' le.sym)" "$(grep -v '^be.obj$' be.sym)"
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

# Objects from asteron: a table of label addresses (plain psect relocations)
# goes through -R and links again to the image of one link. The target of a
# call or goto (bits 1-8 of its byte address in the first word, bits 9-20 in
# the second) can only be written as an expression, and an expression cannot
# stay relocatable: 510 for each field, and no output.
printf '\tpsect\ttext,class=CODE,reloc=2\n\tpsect\ttable,class=CODE,reloc=2\n\tpsect\ttext\n' >table.as
printf '_main:\tnop\n_sub:\treturn\n\tpsect\ttable\n_tab:\tdw\t_main,_sub,_tab+2\n\tend\t_main\n' >>table.as
printf '\tpsect\ttext,class=CODE,reloc=2\n\tpsect\ttext\n_main:\tcall\t_sub\n_sub:\tgoto\t_main\n' >call.as
"$bin/asteron" -otable.obj table.as && "$bin/asteron" -ocall.obj call.as || { echo "FAIL: asteron"; fail=1; }
expect_status "asteron object -R" 0 "" "$bin/bindle" -R -or.obj table.obj
expect_status "one link" 0 "" "$bin/bindle" -Ptext=100h,table=200h -C0 -oone.bin table.obj
expect_status "two links" 0 "" "$bin/bindle" -Ptext=100h,table=200h -C0 -otwo.bin r.obj
check "two links: image" "$(od -An -tx1 one.bin)" "$(od -An -tx1 two.bin)"
check "two links: table" "00 01 02 01 02 02" "$(od -An -tx1 -j512 two.bin | xargs)"
rm -f r.obj
expect_status "call -R" 1 "call.obj(text): (510) complex relocation not supported for -R or -L options" \
  "$bin/bindle" -R -or.obj call.obj
check "call -R: every field" 4 "$(grep -c '(510)' err.txt)"
check "call -R: no output" "" "$(ls r.obj 2>/dev/null)"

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

# Module lines: every object file has its line after %locals, in input
# order, also one without local symbols (the debug converter reads each
# module's SDB file from it); the locals follow their module's line.
printf 'ident le PIC18 3 5\npsect 0x10 text\ntext 0 text 0 0\nsym 0 0x10 text _main\nend\n' >noloc.txt
printf 'ident le PIC18 3 5\npsect 0x10 data\ntext 0 data 0\nsym 0 0x10 data _g\nsym 0 0 data here\nend\n' >withloc.txt
$mkobj noloc.txt noloc.obj && $mkobj withloc.txt withloc.obj || { echo "FAIL: mkobj module lines"; exit 1; }
for x in "" -X; do
  expect_status "module lines $x" 0 "(528)" "$bin/bindle" -Ptext=100h,data=300h $x -H+m.sym -ol.obj noloc.obj withloc.obj
  want=$(printf '%%locals\nnoloc.obj\nwithloc.obj\nhere 300 0 RAM'); [ -n "$x" ] && want=${want%$'\n'here*}
  check "module lines $x" "$want" "$(sed -n '/^%locals$/,$p' m.sym | sed 's/ [A-Z]*$/ RAM/')"
done

# A symbol at or above 0x10000000: the map's address column takes eight digits.
printf 'ident le PIC18 3 5\nsym 0x10000000 0x10 - big\nend\n' >big.txt
$mkobj big.txt big.obj || { echo "FAIL: mkobj big"; exit 1; }
expect_status "high symbol in the map" 0 "(528)" "$bin/bindle" -Mbig.map -ol.obj big.obj
check_contains "high symbol in the map" big.map "10000000"
exit $fail
