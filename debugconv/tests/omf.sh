#!/usr/bin/env bash
# OMF-51 and extended OMF-51: the written file passes srecord's AOMF reader (srec_info), its
# image equals the hex file's (srec_cat ... -aomf); it reads back to the same
# file. A file built record by record from the format's tables (checksums
# computed here) is dumped (golden) and read. Long names, many symbols,
# addresses above 64 KB; every cut and every damaged byte of the fixture
# gives a numbered message (1040, 1041), an unknown record 1042. Extended
# OMF-51 of a real program (typed writer) and of a model without SDB file
# (plain writer) pass srecord too; a file with every extended record, built
# from the tables, is dumped (golden).
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
vt=$bin/vantrel
golden=$QUIL18_SOURCE/debugconv/tests/golden
cd "$dir"
command -v srec_info >/dev/null || { echo "FAIL: srec_info is not installed (scripts/install-deps.sh)"; exit 1; }

source "$QUIL18_SOURCE/debugconv/tests/record_bytes.sh"   # rec, name, unhex

{
  rec 02 $(name MOD) FD 00
  rec 10 00 $(name MOD)
  rec 12 01 00 42 30 00 00 $(name X) 00 00 00 01 00 $(name MAIN)
  rec 12 00 01 F4 07 00 00 $(name FLAG)
  rec 12 02 03 01 00 02 00 $(name XSEG)
  rec 12 03 00 00 01 0C 00 00 04 01 0D 00
  rec 10 03 $(name MOD)
  rec 06 00 00 01 12 34 56 78
  rec 08 00
  rec 04 $(name MOD) 00 00 0F 00
} | tr -d ' \n' | unhex >fixture.omf
check "fixture size" "123" "$(stat -c %s fixture.omf)"
"$vt" -iomf51 -d fixture.omf >fixture.txt 2>&1
check "fixture dump" "$(cat "$golden/omf_fixture.txt")" "$(cat fixture.txt)"
srec_info fixture.omf -aomf >info.txt 2>&1 || { echo "FAIL: srec_info fixture"; cat info.txt; fail=1; }
check_contains "srecord reads the fixture" info.txt 'Header: "MOD"' "Data:   0100 - 0103"
expect_status "fixture read" 0 "" "$vt" -iomf51 fixture.omf -omorvel fixture.sym -oihex fixture.hex
check_contains "fixture symbols" fixture.sym "MOD" "X 30 " "MAIN 100 " "FLAG 7 "
srec_cat fixture.omf -aomf -o ref.hex -intel 2>/dev/null
srec_cmp ref.hex -intel fixture.hex -intel || { echo "FAIL: fixture image"; fail=1; }

# A real image through the converter: srecord reads it and finds the same bytes.
printf ':10000000000102030405060708090A0B0C0D0E0F78\n:0400F0001122334462\n:00000001FF\n' >img.hex
printf '_main 0 0 CODE\n_var 20 0 DATA\n%%locals\nmain.obj\nloop 4 0 CODE\n' >img.sym
expect_status "omf" 0 "" "$vt" -p8051 img.sym img.hex -oomf51 img.omf
srec_info img.omf -aomf >img_info.txt 2>&1 || { echo "FAIL: srec_info"; cat img_info.txt; fail=1; }
check_contains "srec_info" img_info.txt "Intel Absolute Object Module Format" 'Header: "IMG"'
srec_cat img.omf -aomf -o - -intel >from_omf.hex 2>&1 || { echo "FAIL: srec_cat"; fail=1; }
srec_cmp from_omf.hex -intel img.hex -intel || { echo "FAIL: image differs"; fail=1; }
mkdir again && "$vt" img.omf -oomf51 again/img.omf && cmp -s img.omf again/img.omf || { echo "FAIL: OMF round trip"; fail=1; }

# Names cut to 40 upper-case characters; 60 long names go in six public records; 64 KB wrap.
{ for i in $(seq 60); do printf 'public_symbol_number_%02d_%s %X 0 CODE\n' "$i" "$(printf 'x%.0s' $(seq 20))" $((0x10000 + i)); done; } >many.sym
expect_status "many" 0 "" "$vt" -p8051 many.sym -oomf51 many.omf
"$vt" -iomf51 -d many.omf >many.txt 2>&1
check "public records (11 entries of 46 bytes each, the 12th passes 500)" "6" "$(grep -c 'Public symbols' many.txt)"
check_contains "cut name" many.txt "FUNC CODE offset 0x0001: PUBLIC_SYMBOL_NUMBER_01_XXXXXXXXXXXXXXXX"
check "no name over 40" "" "$(awk '/: PUBLIC/ { n = $NF; if (length(n) > 40) print n }' many.txt)"

# Damage: every cut inside a record is 1041, every changed byte 1040 or 1041.
size=$(stat -c %s fixture.omf)
for n in $(seq 1 $((size - 1))); do
  head -c "$n" fixture.omf >cut.omf
  "$vt" -iomf51 -d cut.omf >/dev/null 2>err_cut.txt; rc=$?
  if grep -q 'Sanitizer\|runtime error' err_cut.txt; then echo "FAIL: cut $n"; fail=1; fi
  if [ "$rc" = 1 ]; then grep -q '(1041) short record' err_cut.txt || { echo "FAIL: cut $n message"; cat err_cut.txt; fail=1; }
  elif [ -s err_cut.txt ]; then echo "FAIL: cut $n status $rc"; fail=1; fi
done
for at in $(seq 0 $((size - 1))); do
  cp fixture.omf flip.omf
  old=$(od -An -tu1 -j "$at" -N1 fixture.omf | tr -d ' ')
  printf "\\$(printf '%03o' $(( (old + 1) % 256 )))" | dd of=flip.omf bs=1 seek="$at" conv=notrunc 2>/dev/null
  "$vt" -iomf51 flip.omf -omorvel flip.sym >/dev/null 2>err_flip.txt; rc=$?
  if grep -q 'Sanitizer\|runtime error' err_flip.txt || [ "$rc" != 1 ] || ! grep -q '(104[012])' err_flip.txt; then
    echo "FAIL: byte $at changed: status $rc"; head -n 3 err_flip.txt; fail=1
  fi
done
{ head -c 10 fixture.omf; rec 20 00 | unhex; tail -c +11 fixture.omf; } >unknown.omf
expect_status "unknown record" 1 "(1042) unknown OMF51 record type 0x20" "$vt" -iomf51 unknown.omf -omorvel u.sym
"$vt" -iomf51 -d unknown.omf 2>/dev/null | grep -q '^@000A    Unknown(0x20), len   2: $' || { echo "FAIL: unknown record in the dump"; fail=1; }

# ---- extended OMF-51 ------------------------------------------------------------------
# Without SDB files: the plain writer, the same records with longer names.
expect_status "eomf plain" 0 "" "$vt" -p8051 img.sym img.hex -oeomf51 img.abs
srec_info img.abs -aomf >eomf_info.txt 2>&1 || { echo "FAIL: srec_info eomf"; cat eomf_info.txt; fail=1; }
srec_cat img.abs -aomf -o - -intel 2>/dev/null | srec_cmp - -intel img.hex -intel || { echo "FAIL: eomf image"; fail=1; }
"$vt" -d img.abs >eomf_plain.txt 2>&1
check_contains "plain names" eomf_plain.txt "Extended OMF-51 file dump:" "FUNC CODE typeless offset 0x0000: main" "offset 0x0004: loop"
# A real program: typed entries, nested scopes, each function's code and lines.
source "$QUIL18_SOURCE/debugconv/tests/real_program.sh"
expect_status "eomf typed" 0 "" "$vt" -p18F452 lines.sym l.hex -oeomf51 prog.abs
srec_info prog.abs -aomf >typed_info.txt 2>&1 || { echo "FAIL: srec_info typed"; cat typed_info.txt; fail=1; }
check_contains "srec_info typed" typed_info.txt "Data:   0000 - 0013"
srec_cat prog.abs -aomf -o - -intel 2>/dev/null | srec_cmp - -intel l.hex -intel || { echo "FAIL: typed image"; fail=1; }
"$vt" -d prog.abs >typed.txt 2>&1
check_contains "typed dump" typed.txt "0x21 = tag point" "0x22 = params (signed int x offs 0/0, signed int y offs 2/0)" \
  "0x23 = struct size 4 membs type(0x22) tag 0x21" "0x25 = Array[2] of type(0x24)" \
  "VAR NUMBER Typedef(23) offset 0x0080: origin" "VAR NUMBER Typedef(23) offset 0x0084: corner" \
  "Procedure block; Name = 'SUM'" "SEG 0, offset 0x0010, line 7" "Procedure block end; Name = 'MAIN'" \
  "offset 0x0014: _end_of_sum"
# 300 array types: each typed entry that no longer fits withdraws its type
# entries and opens a new record, whose types are numbered from 32 again.
mkdir many_types && cd many_types
{ printf '[p AUTOSTATIC ]\n"1 m.c\n'; for i in $(seq 1 300); do printf '[v _a%d `[%d]i  1 e %d 0 ]\n' $i $i $((2 * i)); done; } >m.sdb
{ for i in $(seq 1 300); do printf '_a%d %X 0 RAM\n' $i $((0x100 + i)); done; printf '%%%%locals\nm.obj\nloc 0 0 RAM\n'; } >m.sym
expect_status "many types" 0 "" "$vt" -p18F452 m.sym -oeomf51 m.abs
"$vt" -d m.abs >m.txt 2>&1
awk '/Keil typedef/ { r++ } /^ +0x[0-9A-F]+ = Array\[/ { n = $3; sub(/^Array\[/, "", n); sub(/\]$/, "", n); idx[r, n] = $1 }
     /Keil Debug Item/ { d = r } / offset 0x[0-9A-F]+: a[0-9]+$/ { a = $NF; sub(/^a/, "", a); t = $5; sub(/^Typedef\(/, "0x", t); sub(/\)$/, "", t)
       if (idx[d, a] != t) { print "FAIL: a" a " names " t " but its type is " idx[d, a]; bad = 1 } }
     END { if (r < 2) print "FAIL: one typedef record only" }' m.txt >types_check.txt
[ -s types_check.txt ] && { head -n 5 types_check.txt; fail=1; }
check "every typedef record starts at 0x20" "$(grep -c 'Keil typedef' m.txt)" "$(grep -A1 'Keil typedef' m.txt | grep -c '^ *0x20 = ')"
cd ..
# The longest names: a member name of 300 characters is cut to 200, a
# variable's name of 230 is kept whole (a symbol file line holds no longer
# one); every count byte matches its name, so srecord reads the file.
mkdir long_names && cd long_names
member=$(printf 'n%.0s' $(seq 300)) var=$(printf 'v%.0s' $(seq 230))
printf '[p AUTOSTATIC ]\n"1 m.c\n[v _s `S1  1 e 4 0 ]\n[s S1 pt 4 `i 1 %s 2 0\n`i 1 y 2 2 ]\n[v _%s `i  1 e 2 0 ]\n' \
  "$member" "$var" >m.sdb
printf '_s 100 0 RAM\n_%s 104 0 RAM\n%%%%locals\nm.obj\nloc 0 0 RAM\n' "$var" >m.sym
expect_status "long names" 0 "" "$vt" -p18F452 m.sym -oeomf51 m.abs
srec_info m.abs -aomf >long_info.txt 2>&1 || { echo "FAIL: srec_info long names"; cat long_info.txt; fail=1; }
"$vt" -d m.abs >long.txt 2>&1
check_contains "long names" long.txt "0x21 = params (signed int ${member:0:200} offs 0/0, signed int y offs 2/0)" \
  "VAR NUMBER signed int offset 0x0104: $var"
cd ..
check "each byte once" "0" "$(grep -c 'Content.*offset = 0x000E' typed.txt | awk '{ print $1 - 1 }')"
# Types wider than their entries' fields: the structure entry gives the size
# in one byte, a member its offset in one byte, an array its dimension in two
# bytes, a type entry its index in one byte. A type that does not fit is left
# out (the variable is typeless), never written with its numbers cut; those
# that just fit are described. Each row: name, SDB type string and records,
# what the dump must show, what it must not.
mkdir wide_types && cd wide_types
bits() {   # a structure S2 of 40 bytes with $1 one-bit fields, each record line ending in \n for %b
  printf '[s S2 flags 40'
  for i in $(seq 0 $(($1 - 1))); do printf ' `uc 1 f%d 1 %d :1:%d\\n' $i $((i / 8)) $((i % 8)); done
  printf ' ]\\n'
}
while IFS='|' read -r what type records shown absent; do
  case "$records" in "bits "*) records=$(bits "${records#bits }") ;; esac
  { printf '[p AUTOSTATIC ]\n"1 m.c\n%b' "$records"; printf '[v _v %s  1 e 4 0 ]\n' "$type"; } >m.sdb
  printf '_v 100 0 RAM\n%%%%locals\nm.obj\nloc 0 0 RAM\n' >m.sym
  expect_status "wide: $what" 0 "" "$vt" -p18F452 m.sym -oeomf51 m.abs
  "$vt" -d m.abs >m.txt 2>&1
  check_contains "wide: $what" m.txt "$shown"
  if [ -n "$absent" ] && grep -qF -- "$absent" m.txt; then echo "FAIL: wide: $what shows $absent"; fail=1; fi
done <<'EOT'
structure of 400 bytes|`S1|[s S1 big 400 `i 1 x 2 0\n`i 1 y 2 398 ]\n|VAR NUMBER typeless offset 0x0100: v|struct size 144
structure of 255 bytes|`S1|[s S1 big 255 `i 1 x 2 0\n`i 1 y 2 253 ]\n|0x22 = struct size 255 membs type(0x21) tag 0x20|typeless offset 0x0100
member beyond byte 255|`S1|[s S1 odd 200 `i 1 x 2 0\n`i 1 y 2 300 ]\n|VAR NUMBER typeless offset 0x0100: v|offs 2C/0
array of 70000 elements|`[70000]uc||VAR NUMBER typeless offset 0x0100: v|Array[4464]
array of 65535 elements|`[65535]uc||0x20 = Array[65535] of unsigned char|typeless offset 0x0100
230 bit-fields: about 240 type entries|`S2|bits 230|VAR NUMBER typeless offset 0x0100: v|Unknown(
200 bit-fields: about 210 type entries|`S2|bits 200|struct size 40 membs|typeless offset 0x0100
EOT
cd ..

# Every extended record, built from the tables.
{
  rec 70 01 00 00 00 00 00 $(name m.c) FF $(name "cc m.c")
  rec 02 $(name M) FF 00
  rec 24 00 00 00 $(name M.C)
  rec 20 28 02 02 02 01 00 00 00 03  22 01 0A 00 04  23 05 00  24 00 $(name pt)  20 02 00 00 00 04 $(name x) 02 00 04 $(name y) \
         25 04 00 24 23  26 01 03 02  99
  rec 22 01 00 42 10 00 20 $(name p) 00 40 20 00 21 $(name a)
  rec 22 00 00 44 00 00 26 $(name f)
  rec 04 $(name M) 00 00 0F 00
} | tr -d ' \n' | unhex >fixture.abs
TZ=UTC "$vt" -d fixture.abs >eomf_fixture.txt 2>&1
check "eomf fixture dump" "$(cat "$golden/eomf_fixture.txt")" "$(cat eomf_fixture.txt)"
check "recognised after Keil info" "==> Confirmed as Extended OMF-51" "$("$vt" -c fixture.abs 2>&1 | grep Confirmed)"
size=$(stat -c %s fixture.abs)
for n in $(seq 1 $((size - 1))); do
  head -c "$n" fixture.abs >cut.abs
  "$vt" -ieomf51 -d cut.abs >/dev/null 2>err_cut.txt; rc=$?
  if grep -q 'Sanitizer\|runtime error' err_cut.txt || { [ "$rc" = 1 ] && ! grep -q '(1041) short record' err_cut.txt; }; then
    echo "FAIL: eomf cut $n: status $rc"; head -n 3 err_cut.txt; fail=1
  fi
done
exit $fail
