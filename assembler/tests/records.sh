#!/usr/bin/env bash
# The driver's start-up code and hand-written code-generator output assemble
# without a message, and the object records are as designed: psects with
# their flags and classes, TEXT with its RELOC, symbols (globals, locals,
# externals 0x16, indirect equates, file and line entries), the function
# records, SPACEUSED and START.
source "$QUIL18_SOURCE/tests/testlib.sh"
asteron=$QUIL18_STAGE/bin/asteron
objdump=$QUIL18_STAGE/bin/objdump18

for f in startup codegen; do
  "$asteron" -C"$PWD/tests/chip.ini" -18F452 -o"$dir/$f.obj" "tests/$f.as" >"$dir/$f.out" 2>&1 ||
    { echo "FAIL $f: exit $?"; cat "$dir/$f.out"; fail=1; }
  [ -s "$dir/$f.out" ] && { echo "FAIL $f: messages"; cat "$dir/$f.out"; fail=1; }
  "$objdump" "$dir/$f.obj" >"$dir/$f.dump" 2>&1 || { echo "FAIL objdump $f"; fail=1; }
done

check_contains startup.dump "$dir/startup.dump" \
  'IDENT      n=14 order4 0 1 2 3 order2 0 1 machine "PIC18" version 3.5' \
  'flags 0x0410 name "nvbit"' \
  'flags 0x0050 name "temp"' \
  'name "farbss" class "FARRAM"' \
  'align 2 selector 0 space 0 delta 1 type 0 name "init" class "CODE"' \
  'psect "reset_vec" bytes 6' \
  'value 0x00000000 flags 0x0010 psect "text" name "intlevel0"' \
  'flags 0x0016 psect "" name "_main"' \
  'flags 0x0016 psect "" name "__Lidata"' \
  'value 0x00000080 flags 0x0010 psect "" name "__accesstop"' \
  'kind 6 name "_main"' \
  'START      n=14 address 0x00000000 psect "reset_vec"'
# The start-up module's FNROOT comes before any code: the only record of its kind.
[ "$(grep -c 'FNINFO' "$dir/startup.dump")" = 1 ] || { echo "FAIL startup: FNINFO records"; fail=1; }

check_contains codegen.dump "$dir/codegen.dump" \
  'flags 0x0410 name "rbit"' \
  'psect "smallconst" bytes 7' \
  '0000: 00 48 69 00 00 C0 3F' \
  'TEXT       n=9 address 0x00000001 psect "rbss" bytes 0' \
  'type 0xDC name "bss"' \
  'type 0xFB expr 13 72 63 61 6C 6C 20 5F 67 00' \
  'type 0x12 name "text0"' \
  'flags 0x0018 psect "??_main" name "main@i"' \
  'flags 0x0016 psect "" name "_f"' \
  'flags 0x0005 psect "" name "main.c"' \
  'flags 0x0004 psect "text0" name "13"' \
  'signature 0x0058 name "_main"' \
  'kind 5 name "_main" values 0x2 0x0' \
  'kind 1 name "_main" name "_f"' \
  'kind 9 name "_h" name "intlevel2"' \
  'ALIGNGROUP n=8 group 1 function "_f" function "_g"' \
  'space 1 start 0x500 length 0x4'
# Every TEXT that has fields is followed by its RELOC record.
awk '/ TEXT /{t=1; next} / RELOC /{ if (!t) bad=1 } /^@/{t=0} END{exit bad}' "$dir/codegen.dump" ||
  { echo "FAIL a RELOC record not right after its TEXT"; fail=1; }

# -x leaves the local symbols out; -a writes the assembly text instead of an object.
"$asteron" -x -o"$dir/x.obj" tests/codegen.as && "$objdump" "$dir/x.obj" >"$dir/x.dump"
grep -q 'name "l30002"' "$dir/x.dump" && { echo "FAIL -x kept a local"; fail=1; }
grep -q 'name "_main"' "$dir/x.dump" || { echo "FAIL -x lost a global"; fail=1; }
"$asteron" -a -o"$dir/out.as" tests/codegen.as && cmp -s "$dir/out.as" tests/codegen.as || { echo "FAIL -a text"; fail=1; }

# Without -o the object is the input's name with ".obj", in the input's folder
# (and the run leaks nothing: the sanitizers would fail it).
cp tests/codegen.as "$dir/plain.source.as"
expect_status "default name" 0 "" "$asteron" "$dir/plain.source.as"
[ -s "$dir/plain.source.obj" ] || { echo "FAIL default name: no plain.source.obj"; fail=1; }

# -l: the listing-record file beside the listing, named by LISTRELOC; its text
# and fields for the linker to fill, ended by END.
"$asteron" -l"$dir/c.lst" -o"$dir/l.obj" tests/codegen.as && "$objdump" "$dir/l.obj" >"$dir/l.dump" &&
  "$objdump" "$dir/c.rlf" >"$dir/rlf.dump" || { echo "FAIL -l"; fail=1; }
check_contains l.dump "$dir/l.dump" "LISTRELOC" "c.rlf" "c.lst"
check_contains rlf.dump "$dir/rlf.dump" 'IDENT' 'CONDEXPR' 'LISTFIELD' 'END' 'movff' 'type 0xFB'
[ -e "$dir/c.lst" ] && { echo "FAIL -l: the listing itself is the linker's to write"; fail=1; }
exit $fail
