#!/usr/bin/env bash
# ferrin against srecord as an outside reference (merges, byte and word sums,
# short Fletcher sums, record layout) and against the log's fixed texts; then
# each edit, the conflict rules, and the failures.
source "$QUIL18_SOURCE/tests/testlib.sh"
ferrin=$QUIL18_STAGE/bin/ferrin
here=$(cd "$(dirname "$0")" && pwd)
cd "$dir"
same_image() {   # same_image <name> <ours.hex> <srec_cat arguments...>: srec_cmp of the two images
  local name=$1 ours=$2; shift 2
  srec_cat "$@" -o ref.hex -intel 2>/dev/null || { echo "FAIL $name: srec_cat"; fail=1; return; }
  srec_cmp "$ours" -intel ref.hex -intel >/dev/null 2>&1 || { echo "FAIL $name: image differs from srecord's"; srec_cmp "$ours" -intel ref.hex -intel -v 2>&1 | head -5; fail=1; }
}
run() {     # run <name> <status> <message> args...: status and message (none: silence) of a run
  expect_status "$1" "$2" "$3" "$ferrin" "${@:4}"
}
rec() {      # rec <hex address> <hex bytes>: one Intel HEX data record
  python3 -c 'import sys
a = int(sys.argv[1], 16); d = bytes.fromhex(sys.argv[2])
b = bytes([len(d), a >> 8 & 255, a & 255, 0]) + d
print(":" + (b + bytes([-sum(b) & 255])).hex().upper())' "$1" "$2"
}
# Data of a record at an address: the bytes, as srec_cat writes them.
gen() {      # gen <file> <start> <end> <bytes...>: repeated bytes over [start, end)
  local f=$1 s=$2 e=$3; shift 3
  srec_cat -generate "$s" "$e" -repeat-data "$@" -o "$f" -intel -obs=16 2>/dev/null
}

# ---- the worked log example, byte for byte ---------------------------------
cp "$here/a.hex" a.hex
"$ferrin" a.hex -Oout.hex -logfile=a.hxl || { echo "FAIL worked example: status"; fail=1; }
cmp -s a.hxl "$here/log_example.hxl" || { echo "FAIL worked example log"; diff a.hxl "$here/log_example.hxl"; fail=1; }
check "worked example output" "$(cat a.hex)" "$(cat out.hex)"

# ---- merging: compiler output plus a user hex file, as the driver runs it ----
gen prog.hex 0 0x1234 0x12 0x34 0xF7 0x81 0x05
gen user.hex 0x7F00 0x7F40 0xA5
printf ':020000040030CA\n:0E000000FF220F0EFF0181FF0FC00FE00F4027\n:00000001FF\n' > cfg.hex
"$ferrin" prog.hex user.hex cfg.hex -Oprog.hex -logfile=prog.hxl -format=INHX032 -addressing=1 ||
  { echo "FAIL driver merge: status"; fail=1; }
same_image "driver merge" prog.hex user.hex -intel cfg.hex -intel \
  <(srec_cat -generate 0 0x1234 -repeat-data 0x12 0x34 0xF7 0x81 0x05 -o - -intel) -intel
check "merge starts with an address record" ":020000040000FA" "$(head -1 prog.hex)"
check "merge ends with the end record" ":00000001FF" "$(tail -1 prog.hex)"
grep -q '^00300000: 33333333333333--' prog.hxl || { echo "FAIL merge map of the third input"; fail=1; }
# The same data twice merge silently; different data stop the run (nothing written).
gen dup.hex 0x100 0x110 0x34 0xF7 0x81 0x05 0x12
run "same data" 0 "" prog.hex dup.hex -Omerged.hex
gen clash.hex 0x100 0x101 0x99
cp prog.hex keep.hex
run "conflict" 1 "(944) data conflict at address 100h between prog.hex and clash.hex" prog.hex clash.hex -Oprog.hex
cmp -s prog.hex keep.hex || { echo "FAIL conflict: the output was touched"; fail=1; }
run "forced input wins" 0 "" prog.hex +clash.hex -Omerged.hex
grep -q "^:1001000099" merged.hex || { echo "FAIL forced input wins: the byte"; fail=1; }
run "both forced" 0 "(962) forced data conflict at address 100h between prog.hex and clash.hex (warning)" \
  +prog.hex +clash.hex -Omerged.hex
# Five inputs: each has its own kind, character and legend line.
for i in 1 2 3 4 5; do gen in$i.hex $((i * 64)) $((i * 64 + 2)) $i; done
"$ferrin" in1.hex in2.hex in3.hex in4.hex in5.hex -Ofive.hex -logfile=five.hxl || { echo "FAIL five inputs"; fail=1; }
check "five inputs: legend" "$(printf '  4 = in4.hex\n  5 = in5.hex')" "$(grep -E '^  [45] = ' five.hxl)"
check "five inputs: map" "00000100: 44--------------------------------------------------------------" \
  "$(grep '^00000100' five.hxl)"
run "six inputs" 1 "(958) too many input files specified; 5 file maximum" in1.hex in2.hex in3.hex in4.hex in5.hex a.hex
# Input range and offset: records at 0x100-0x1FF only, stored 0x1000 higher.
gen wide.hex 0 0x300 0x5A
"$ferrin" r100-1FFs1000,wide.hex -Oshift.hex || { echo "FAIL input range"; fail=1; }
same_image "input range and offset" shift.hex wide.hex -intel -crop 0x100 0x200 -offset 0x1000

# ---- record layout ---------------------------------------------------------
printf ':10FFF800000102030405060708090A0B0C0D0E0F81\n:00000001FF\n' > wrap.hex
check "a record cut at 64 KB" "$(printf ':08FFF8000001020304050607E5\n:020000040001F9\n:0800000008090A0B0C0D0E0F9C\n:00000001FF')" "$("$ferrin" wrap.hex)"
check "INHX8M stops at 64 KB" "$(printf ':08FFF8000001020304050607E5\n:00000001FF')" "$("$ferrin" wrap.hex -format=INHX8M)"
check "INHX032 begins with an address record" ":020000040000FA" "$("$ferrin" a.hex -format=inhx032 | head -1)"
check "-BREAK ends records" "$(rec 0 00010203; rec 4 04050607; rec 8 08090A0B0C0D0E0F)" "$("$ferrin" a.hex -break=4,8 | head -3)"
for len in 0 200; do
  gen big.hex 0 0x100 0x11
  check "-FORMAT length $len gives 128 bytes" "128" "$((16#$("$ferrin" big.hex -format=INHX32,$len | head -1 | cut -c2-3)))"
done
check "-FORMAT length 5" ":050000000001020304F1" "$("$ferrin" a.hex -format=INHX32,5 | head -1)"
run "unknown format" 1 "(1202) unknown format requested in -FORMAT: INHX16" a.hex -format=INHX16
check "  ... and the run goes on" ":10000000000102030405060708090A0B0C0D0E0F78" "$(head -1 out.txt)"
# Records srecord writes and reads: any record length gives the same image.
for len in 1 7 16 128; do
  "$ferrin" prog.hex -format=INHX32,$len -Olen.hex
  same_image "record length $len" len.hex prog.hex -intel
done

# ---- checksums against srecord -------------------------------------------------
gen sum.hex 0 0x40 0x12 0x34 0xF7 0x81 0x05
ck() {      # ck <name> <-CK text> <srec_cat filter...>: the stored result equals srecord's
  local name=$1 spec=$2; shift 2
  "$ferrin" sum.hex "-CK=$spec" -Ock.hex 2>/dev/null
  same_image "checksum $name" ck.hex sum.hex -intel "$@"
}
ck "8-bit sum" "0-3F@100w1" -checksum-positive-le 0x100 1 1
ck "16-bit sum, low byte first" "0-3F@100" -checksum-positive-le 0x100 2 1
ck "16-bit sum, high byte first" "0-3F@100w2" -checksum-positive-be 0x100 2 1
ck "32-bit sum" "0-3F@100w4g1" -checksum-positive-be 0x100 4 1
ck "negative 8-bit sum" "0-3F@100w1g-1" -checksum-negative-le 0x100 1 1
ck "negative 16-bit sum" "0-3F@100w-2g-1" -checksum-negative-le 0x100 2 1
ck "negative 32-bit sum" "0-3F@100w4g-1" -checksum-negative-be 0x100 4 1
ck "sum of 16-bit words" "0-3F@100w-4g2" -checksum-positive-le 0x100 4 2
ck "negative sum of 16-bit words" "0-3F@100w-4g-2" -checksum-negative-le 0x100 4 2
ck "sum of 32-bit words" "0-3F@100w-4g4" -checksum-positive-le 0x100 4 4
# srecord's plain merge for the Fletcher cases: the sum over part of the data.
for n in 16 20; do
  end=$(printf '%X' $((n - 1)))
  "$ferrin" sum.hex "-CK=0-$end@100w2g7" -Ock.hex 2>/dev/null
  same_image "Fletcher over $n bytes" ck.hex sum.hex -intel \
    "(" sum.hex -intel -crop 0 $n -fletcher-16-le 0x100 0 0 -crop 0x100 0x102 ")"
done
# Edge cases: 256 bytes of 1; a negative sum of 5; trailing codes; chained checksums.
gen ones.hex 0 0x100 0x01
check "256 ones, low byte first" ":020100000001FC" "$("$ferrin" ones.hex -CK=0-FF@100 | grep '^:020100')"
check "256 ones, high byte first" ":020100000100FC" "$("$ferrin" ones.hex -CK=0-FF@100w2 | grep '^:020100')"
printf ':050000000101010101F6\n:00000001FF\n' > five.hex
check "negative sum of 5" ":02010000FBFF03" "$("$ferrin" five.hex -CK=0-4@100g-1 | grep '^:020100')"
check "trailing code" ":04010000053400348E" "$("$ferrin" five.hex -CK=0-4@100t34 | grep '^:040100')"
out=$("$ferrin" five.hex -CK=0-101@200w1 -CK=0-4@100w1 -logfile=chain.hxl 2>/dev/null)
check "chained checksums" "$(printf ':0101000005F9\n:010200000AF3')" "$(echo "$out" | grep -E '^:010(1|2)00')"
check "chained checksums: report" "$(printf '### Checksum Reports ###\n Checksum 0 : (0h to 101h) = A\n Checksum 1 : (0h to 4h) = 5')" \
  "$(grep -A2 '^### Checksum' chain.hxl)"
run "own result in range" 1 "(945) checksum range (0h to 100h) contained an indeterminate value" five.hex -CK=0-100@100
run "voids" 0 "(963) checksum range includes voids or unspecified memory locations (warning)" five.hex -CK=0-10@100
check "  ... and the result is stored" ":020100000500F8" "$(grep '^:020100' out.txt)"
run "width 5" 1 "(948) checksum result width must be between 1 and 4 bytes" five.hex -CK=0-4@100w5
run "inverted range" 1 "(949) start of checksum range must be less than end of range" five.hex -CK=4-0@100
run "unknown algorithm" 1 "(1240) unknown checksum algorithm type (9)" five.hex -CK=0-4@100g9
run "fourth -CK" 1 '(1198) too many "-CK" specifications; 3 maximum' five.hex -CK=0-4@100 -CK=0-4@110 -CK=0-4@120 -CK=0-4@130
run "bad -CK" 1 '(941) bad "-CK" assignment; USAGE: -CK=start-end@dest[+offset][wWidth][tCode][gAlgorithm]' five.hex -CK=0-4
check "driver's -ck= form" ":0201000022DFFC" "$("$ferrin" five.hex -ck=0-4@100+DF1Dw-2g1 | grep '^:020100')"

# ---- fills, masks, serials, strings, finds -----------------------------------
check "fill over data" "$(cat a.hex | head -1; rec 10 EEEEEEEE; echo :00000001FF)" \
  "$("$ferrin" a.hex -fill=EE@0-13)"
gen sparse.hex 0x20 0x22 0x77
check "fill with word units" "$(printf ':1000000012341234123412341234123412341234C0\n:020020007777F0\n:00000001FF')" \
  "$("$ferrin" -addressing=2 -fill=1234@0-7 sparse.hex)"
check "fill data records only" "$(cat a.hex | head -1; rec 20 77774444444444444444444444444444; echo :00000001FF)" \
  "$("$ferrin" a.hex sparse.hex -fill=44@0-2F,data)"
run "fill ,nothing" 1 '(924) missing argument to "-FILL" option' a.hex -fill=44@0-2F,
run "fill ,other" 1 '(930) bad "-FILL" option specification' a.hex -fill=44@0-2F,code
run "fill inverted" 1 "(951) start of fill range must be less than end of range" a.hex -fill=44@10-0
run "fill odd nibble" 0 "(1203) unpaired nibble in -FILL value will be truncated (warning)" a.hex -fill=123@20-21
check "  ... keeps the whole bytes" "$(rec 20 1212)" "$(grep '^:020020' out.txt)"
run "fill 9 bytes" 1 "(1204) -FILL value must be between 1 and 8 bytes long" a.hex -fill=112233445566778899@20-21
check "mask" "$(rec 0 00010203040506070001020304050607)" "$("$ferrin" a.hex -mask=07@0-FFFF | head -1)"
check "mask of two bytes" "$(rec 0 00010003000500070009000B000D000F)" "$("$ferrin" a.hex -mask=00FF@0-F | head -1)"
check "serial with repetitions" \
  "$(rec 20 1234; rec 24 1236; rec 28 1238)" "$("$ferrin" a.hex -serial=1234+2@20+4r3 | grep ':0200[2]')"
run "serial over data" 1 "(944) data conflict at address 0h between a.hex and Stored serial code" a.hex -serial=99@0
check "forced serial over data" "$(rec 0 990102030405060708090A0B0C0D0E0F)" "$("$ferrin" a.hex +-serial=99@0 | head -1)"
run "serial of 17 digits" 1 "(956) -SERIAL value must be between 1 and 8 bytes long" a.hex -serial=12345678123456789@20
check "serial of 8 bytes" "$(rec 20 1122334455667788)" "$("$ferrin" a.hex -serial=1122334455667788@20 | grep ':0800')"
check "serial, word units, going down" "$(rec 3C 0101; rec 40 0102)" "$("$ferrin" a.hex -addressing=2 -serial=0102-1@20-2r2 | grep '^:0200')"
check "string" "$(rec 20 616200)" "$("$ferrin" a.hex '-string@20="ab"' | sed -n 2p)"
check "string with trailing code" "$(rec 20 613462340034)" "$("$ferrin" a.hex -string@20t34=ab | sed -n 2p)"
check "packed string" "$(rec 20 E2300000)" "$("$ferrin" a.hex -strpack@20=ab | sed -n 2p)"
check "packed string of 3" "$(rec 20 E2308031)" "$("$ferrin" a.hex -strpack@20=abc | sed -n 2p)"
# Finds: the driver's quoted title; replace and delete with their log lines.
{ rec 0 01F000000F01; echo :00000001FF; } > code.hex
"$ferrin" code.hex '-find=0F01@0-0x7FFF/2wt"Movlb_15"' -Ofound.hex -logfile=find.hxl 2>err.txt ||
  { echo "FAIL find: status"; fail=1; }
check "find warning" "(1212) Found       Movlb_15 (0F01h) at address 4h (warning)" "$(cat err.txt)"
check "find log" "$(printf '### OP Code find / replace / delete results ###\n Search results for       Movlb_15 (0F01h & FFFFFFFFh):\n  found (0F01h) at address 4h\n\n### Memory Usage ###')" \
  "$(sed -n 2,6p find.hxl)"
"$ferrin" code.hex -find=0F01@0-5,REPLACE=AB00MFF00 -find=01F0@0-5,DELETE -Oedited.hex -logfile=edit.hxl
check "replace and delete" "$(rec 2 0000AB01; echo :00000001FF)" "$(cat edited.hex)"
check "replace and delete: log" "$(printf ' Search results for OPCode (01F0h & FFFFFFFFh):\n  found (01F0h) at address 0h and deleted\n Search results for OPCode (0F01h & FFFFFFFFh):\n  found (0F01h) at address 4h, replaced with (AB01h)\n\n### Memory Usage ###')" \
  "$(sed -n 3,8p edit.hxl)"
"$ferrin" code.hex -find=FFFF@0-5 -Onone.hex -logfile=none.hxl
check "no hit" "  No occurances found." "$(sed -n 4p none.hxl)"
run "find widths" 1 "(1201) all FIND/REPLACE code specifications must be of equal width" code.hex -find=0F01@0-5,REPLACE=AB
run "find align 0" 1 "(1245) value greater than zero required for -FIND /align" code.hex -find=0F01@0-5/0

# ---- -SIZE counts the cells that hold data ----------------------------------
check "-SIZE" "Total data: 16 (10h) bytes" "$("$ferrin" a.hex a.hex -SIZE -O)"
check "-SIZE after a delete" "Total data: 4 (4h) bytes" "$("$ferrin" code.hex -find=0F01@0-5,DELETE -SIZE -O)"

# ---- the log's usage ranges around blocks that do not follow each other ---------
legend=$(sed -n '/^ Legend:/,/^  X = /p' "$here/log_example.hxl")
{ rec 1000 A5; echo :00000001FF; } > hi.hex
"$ferrin" hi.hex -SIZE -O -logfile=hi.hxl >/dev/null
check "data only at 0x1000: the log" "$(printf '%s\n' '### Memory Usage ###' ' Unused memory ranges:' '  0h - FFFh' '  1001h - 103Fh' '  ' \
  ' hi.hex ranges:' '  1000h - 1000h' '  ' 'Total data: 1 (1h) bytes' '' '### Hex Memory Map ###' "$legend" '  1 = hi.hex'
  echo "00000000: $(printf '%064d' 0 | tr 0 -)"; echo "00001000: 1$(printf '%063d' 0 | tr 0 -)")" "$(sed 1d hi.hxl)"
# A gap after a block without unused cells is a range of its own, under its heading.
gen low.hex 0 0x40 0x11
{ grep -v ':00000001FF' low.hex; cat hi.hex; } >full.hex
"$ferrin" full.hex -O -logfile=full.hxl
check "a gap with no unused run open" "$(printf '%s\n' '### Memory Usage ###' ' Unused memory ranges:' '  40h - FFFh' \
  '  1001h - 103Fh' '  ' ' full.hex ranges:' '  0h - 3Fh' '  1000h - 1000h' '  ' '### Hex Memory Map ###')" \
  "$(sed -n '2,11{/^$/d;p}' full.hxl)"

# ---- bad input -----------------------------------------------------------------
printf ':0100000000FF\n' > noend.hex
run "no end record" 0 '(966) no END record for HEX file "noend.hex" (warning)' noend.hex
printf ':0100000000FE\n:00000001FF\n' > badsum.hex
run "checksum error" 0 '(636) checksum error in Intel HEX file "badsum.hex" on line 1 (warning)' badsum.hex
printf ':020000021000EC\n:00000001FF\n' > seg.hex
run "type 02" 1 '(960) unexpected record type (2) on line 1 of "seg.hex"' seg.hex -Oseg.out
[ -e seg.out ] && { echo "FAIL type 02: output written"; fail=1; }
printf ':01000000zz00\n' > junk.hex
run "bad digit" 1 "(942) illegal character in hex file" junk.hex
printf ':0400000001' > cut.hex
run "truncated" 1 "(942) illegal character in hex file" cut.hex
run "missing input" 1 "(141) can't open input file \"nothere.hex\"" nothere.hex
run "unknown option" 1 '(168) unknown option "-QQ"' a.hex -QQ
run "bad -W" 1 '(168) unknown option "-Wx"' a.hex -Wx
run "unknown -HELP" 1 "(953) unknown -HELP sub-option: NOPE" -HELP=NOPE
run "two -ADDRESSING" 1 '(1198) too many "-ADDRESSING" specifications; 1 maximum' a.hex -addressing=1 -addressing=2
run "-ADDRESSING 5" 1 '(928) bad "-ADDRESSING" option value' a.hex -addressing=5
run "bad input spec" 1 '(941) bad "file.hex" assignment; USAGE: [r[start]-[end]][sOffset],file.hex' q1,a.hex
# Limits and syntax of the options: name | status | message | arguments.
while IFS='|' read -r name status message args; do
  run "$name" "$status" "$message" a.hex $args
done <<'EOF'
eleven -BREAK addresses|1|(1198) too many "-BREAK" specifications; 10 maximum|-break=1,2,3,4,5,6,7,8,9,A,B
seven -FILL|1|(1198) too many "-FILL" specifications; 6 maximum|-fill=01@0-1 -fill=01@0-1 -fill=01@0-1 -fill=01@0-1 -fill=01@0-1 -fill=01@0-1 -fill=01@0-1
seven -MASK|1|(1198) too many "-MASK" specifications; 6 maximum|-mask=FF@0-1 -mask=FF@0-1 -mask=FF@0-1 -mask=FF@0-1 -mask=FF@0-1 -mask=FF@0-1 -mask=FF@0-1
four -FIND|1|(1198) too many "-FIND" specifications; 3 maximum|-find=01@0-1 -find=01@0-1 -find=01@0-1 -find=01@0-1
five -SERIAL|1|(1198) too many "-SERIAL" specifications; 4 maximum|-serial=1@20 -serial=1@21 -serial=1@22 -serial=1@23 -serial=1@24
five strings|1|(1198) too many "-STRING/-STRPACK" specifications; 4 maximum|-string@20=a -strpack@30=a -string@40=a -string@50=a -strpack@60=a
-BREAK item not hex|1|(941) bad "-BREAK" assignment; USAGE: -BREAK=addr1[,addr2,...,addr10]|-break=x
-LOGFILE without a name|1|(941) bad "-LOGFILE" assignment; USAGE: -LOGFILE=filename|-logfile=
-SERIAL without an address|1|(941) bad "-SERIAL" assignment; USAGE: -SERIAL=value[+/-incr]@address[+/-interval][r<repetitions>]|-serial=12
-SERIAL repeated no times|1|(1245) value greater than zero required for -SERIAL r<repetitions>|-serial=12@20r0
-STRING without an address|1|(941) bad "-STRING" assignment; USAGE: -STRING@address[tCode]="Some string"|-string=abc
-MASK with ,data|1|(941) bad "-MASK" assignment; USAGE: -MASK=hexcode@start-end|-mask=FF@0-1,data
-FIND with no code|1|(1204) -FIND value must be between 1 and 8 bytes long|-find=@0-1
-FIND code with an odd nibble|0|(1203) unpaired nibble in -FIND value will be truncated (warning)|-find=123@0-1 -O
-FIND mask of another width|1|(1201) all FIND/REPLACE code specifications must be of equal width|-find=0102M0F@0-1
-FIND inverted range|1|(951) start of fill range must be less than end of range|-find=01@5-1
-FIND junk after DELETE|1|(941) bad ",DELETE" assignment; USAGE: ,DELETE|-find=01@0-1,DELETEX
unknown long option|1|(168) unknown option "--nothing"|--nothing
EOF
run "log not creatable" 1 "(378) can't create logfile file \"no/such/x.hxl\"" a.hex -logfile=no/such/x.hxl
run "output not creatable" 1 "(378) can't create output file \"no/such/x.hex\"" a.hex -Ono/such/x.hex

# ---- help and banner -----------------------------------------------------------
run "banner" 0 'type "ferrin" for available options'
check "help of one option" "$(printf ' -SIZE : Calculate the total data size of the HEX file\n  USAGE: -SIZE\n  Example: -SIZE')" "$("$ferrin" -HELP=size)"
check "help of the input row" "  Example: r0-1FFs1F00,file.hex" "$("$ferrin" -HELP=file.hex | tail -1)"
check "help list" "  -W        : Adjust the sensitivity of warnings, add '!' to stop on warnings" "$("$ferrin" -HELP 2>/dev/null | grep '^  -W ')"
check "help list rows" "19" "$("$ferrin" -HELP 2>/dev/null | grep -c '^  [-+,f]')"
check "help list heading" "$(printf '%s\n' 'FERRIN - Intel hex editing utility (Build 1.128)' \
  'USAGE: ferrin [input1.hex] [input2.hex]... [inputN.hex] [options]' \
  'use --HELP=<option> for usage of these command line options' 'available command-line options:')" "$("$ferrin" -HELP 2>&1 >/dev/null)"
check "help of +" "  USAGE: +<argument>" "$("$ferrin" -HELP=+ | sed -n 2p)"
"$ferrin" --ver | grep -q "^Component:	ferrin$" || { echo "FAIL --ver"; fail=1; }

# A run that fails (here a warning under -W0!) writes no hex file.
printf ':0400000001020304F3\n:00000001FF\n' >badsum.hex
rm -f badsum.out
run "failed run: no output" 1 "(636)" badsum.hex -Obadsum.out -W0!
[ ! -e badsum.out ] || { echo "FAIL failed run: output written"; fail=1; }
exit $fail
