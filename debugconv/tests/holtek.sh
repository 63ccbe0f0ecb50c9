#!/usr/bin/env bash
# Holtek DBG and TSK. The DBG file of a real program (symbols from the scope
# tree and the model, line numbers, C scope blocks) and of a model without
# SDB files (no C scope info); reading validates it and adds nothing. A DBG
# file built record by record from the format's tables (the CB 55 55 00
# prefix, a two-byte short number) is dumped (golden); a TSK file of 600
# code bytes gives blocks of 256, 256 and 88. Cut and damaged files give
# numbered messages.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
vt=$bin/vantrel
golden=$QUIL18_SOURCE/debugconv/tests/golden
cd "$dir"
command -v srec_info >/dev/null || { echo "FAIL: srec_info is not installed (scripts/install-deps.sh)"; exit 1; }

source "$QUIL18_SOURCE/debugconv/tests/record_bytes.sh"   # rec, name, unhex

# A real program: the scope tree gives typed symbols and C scope blocks.
source "$QUIL18_SOURCE/debugconv/tests/real_program.sh"
expect_status "dbg" 0 "" "$vt" -p18F452 lines.sym l.hex -ohtk prog.dbg
"$vt" -d prog.dbg >prog.txt 2>&1
check_contains "dbg dump" prog.txt "File names, len   4: " "File: 'a.c" "File index = 1, Section = CODE" \
  "            _sum = 000E, type = far label" "               n = 0002, type = word" \
  "File index = 1, Section = DATA" "          origin = 0080, type = dword" "File index = 0, Section = CODE" \
  "File = a.c, Section = CODE" "	Line    7 =  = 0010" "Block ID = 1, Parent ID = 1, Line range = a.c:5-5" \
  "Block ID = 2, Parent ID = 1, Line range = a.c:5-8" "               n (5)               n(5)" "File end, len   0: "
check "the prefix after the header" "cb 55 55 00" "$(od -An -tx1 -j6 -N4 prog.dbg | sed 's/^ //')"
expect_status "read adds nothing" 0 "Files: 0, syms: 0, lines: 0" "$vt" -v prog.dbg -omorvel back.sym
# Without SDB files: no C scope info.
printf '_main 0 0 CODE\n_var 20 0 RAM\n%%locals\nmain.c\nloop 4 0 CODE\n' >plain.sym
expect_status "dbg plain" 0 "" "$vt" -p18F452 plain.sym -ohtk plain.dbg
"$vt" -d plain.dbg >plain.txt 2>&1
check "no C scope info" "0" "$(grep -c 'C scope info' plain.txt)"
check_contains "plain" plain.txt "File: 'main.c" "File index = 0, Section = CODE" "           _main = 0000, type = far label"

# A DBG file built from the tables: file number 200 is the short number 80 C8.
{
  rec 4A 03 41 00 42
  printf 'CB 55 55 00 '
  rec 70 $(name m.c) $(name n.c)
  rec 78 01 01 $(name main) 00 01 01 $(name flag) 07 00 02
  rec 78 80 C8 00 $(name far) 34 12 06
  rec 74 01 01 05 00 00 01 06 00 04 01
  rec C2 02 00 01 00 01 02 01 01 02 02 03 03 09 09
  rec CA
} | unhex >fixture.dbg
"$vt" -d fixture.dbg >fixture.txt 2>&1
# The dump is golden: no tool of the Debian packages reads Holtek DBG files; the fixture is
# built here from the record layout, not by the program.
check "dbg fixture dump" "$(cat "$golden/holtek_fixture.txt")" "$(cat fixture.txt)"
expect_status "fixture read" 0 "" "$vt" fixture.dbg -omorvel f.sym
size=$(stat -c %s fixture.dbg)
for n in $(seq 1 $((size - 1))); do
  head -c "$n" fixture.dbg >cut.dbg
  "$vt" -ihtk cut.dbg -omorvel c.sym >/dev/null 2>err_cut.txt; rc=$?
  if grep -q 'Sanitizer\|runtime error' err_cut.txt || { [ "$rc" = 1 ] && ! grep -q '(1041) short record' err_cut.txt; } || [ "$rc" -gt 1 ]; then
    echo "FAIL: cut $n: status $rc"; head -n 3 err_cut.txt; fail=1
  fi
done
for at in $(seq 0 $((size - 1))); do
  cp fixture.dbg flip.dbg
  old=$(od -An -tu1 -j "$at" -N1 fixture.dbg | tr -d ' ')
  printf "\\$(printf '%03o' $(( (old + 1) % 256 )))" | dd of=flip.dbg bs=1 seek="$at" conv=notrunc 2>/dev/null
  "$vt" -ihtk -d flip.dbg >/dev/null 2>err_flip.txt; rc=$?
  if grep -q 'Sanitizer\|runtime error' err_flip.txt || [ "$rc" -gt 1 ]; then echo "FAIL: byte $at: status $rc"; fail=1; fi
  case $at in 8|9|10|11) continue ;; esac   # the prefix is outside every checksum
  [ "$old" = 202 ] && continue              # a record type made CB is a prefix: the file ends cleanly there
  grep -q '(104[01])' err_flip.txt || { echo "FAIL: byte $at changed without a message"; fail=1; }
done
{ head -c 12 fixture.dbg; rec 55 00 | unhex; tail -c +13 fixture.dbg; } >unknown.dbg
expect_status "unknown record" 1 "(1042) unknown DBG record type 0x55" "$vt" -ihtk unknown.dbg -omorvel u.sym

# TSK: 600 code bytes after a 32-byte header.
{ printf 'HL1.00  \040\000\000\000\130\002\000\000HT46R47\000\000\000\000\000\000\000\000\000'; head -c 600 /dev/urandom; } >code.tsk
head -c 632 code.tsk | tail -c 600 >code.bin
expect_status "tsk" 0 "Confirmed as Holtek TSK" "$vt" -v code.tsk -oihex code.hex
check_contains "600 bytes (in hexadecimal)" err.txt "Data blocks: 1, total size 258"
srec_cat code.hex -intel -o code_back.bin -binary && cmp -s code.bin code_back.bin || { echo "FAIL: TSK image"; fail=1; }
"$vt" -d code.tsk >tsk.txt 2>&1
check_contains "tsk dump" tsk.txt "version = 1.00  ; data start = 0x20; length = 0x258" "MCU = HT46R47"
head -c 100 code.tsk >short.tsk
expect_status "short tsk" 0 "" "$vt" -itsk short.tsk -oihex short.hex
exit $fail
