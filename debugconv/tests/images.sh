#!/usr/bin/env bash
# The memory-image formats of vantrel against srecord: Intel HEX made by
# srec_cat (with start records of both kinds) converted to S-records and
# TI-TXT must compare equal with srec_cmp and be read by srec_info; the
# record layouts of the writers; bad lines give warnings 635 and 636.
source "$QUIL18_SOURCE/tests/testlib.sh"
vt=$QUIL18_STAGE/bin/vantrel
cd "$dir"
command -v srec_cat >/dev/null || { echo "FAIL: srecord is not installed (scripts/install-deps.sh)"; exit 1; }

# An image over three areas, one of them above 64 KB and one above 16 MB.
srec_cat -generate 0 0x30 -repeat-string 'QUIL-18 ' -generate 0x10000 0x10014 -constant 0x5A \
  -generate 0x1000000 0x1000021 -repeat-data 1 2 3 -execution-start-address 0x1234 -o img.hex -intel \
  || { echo "FAIL: srec_cat"; exit 1; }

# hex -> S-records: equal data; one file may mix S1, S2 and S3.
expect_status "hex to s19" 0 "" "$vt" img.hex -os19 out
srec_cmp img.hex -intel out.hex -motorola 2>/dev/null || { echo "FAIL: srec_cmp hex vs s19"; fail=1; }
check "S1, S2 and S3 records" "S1 S2 S3" "$(cut -c1-2 out.hex | sort -u | tr '\n' ' ' | sed 's/ $//')"
check "no header or termination" "" "$(grep -E '^S[05789]' out.hex)"
# S-records back to Intel HEX, and each round trip keeps the data.
expect_status "s19 to hex" 0 "" "$vt" out.hex -oihex back.hex
srec_cmp img.hex -intel back.hex -intel 2>/dev/null || { echo "FAIL: srec_cmp hex round trip"; fail=1; }
check "linear address records" ":020000040001F9 :020000040100F9" "$(grep '^:02000004' back.hex | tr '\n' ' ' | sed 's/ $//')"
check "end record" ":00000001FF" "$(tail -n 1 back.hex)"

# A run frees what it read: blocks that touch merge into one (the leak check
# counts under the sanitizers, where it is on for this run alone).
ASAN_OPTIONS=detect_leaks=1 expect_status "merged blocks, no leak" 0 "" "$vt" img.hex -oihex merged.hex
srec_cmp img.hex -intel merged.hex -intel 2>/dev/null || { echo "FAIL: srec_cmp merged blocks"; fail=1; }

# hex -> TI-TXT: srec_info reads it, srec_cmp finds the same data.
expect_status "hex to titxt" 0 "" "$vt" img.hex -otitxt t
srec_info t.txt -ti-txt >info.txt 2>&1 || { echo "FAIL: srec_info -ti-txt"; cat info.txt; fail=1; }
srec_cmp img.hex -intel t.txt -ti-txt 2>/dev/null || { echo "FAIL: srec_cmp hex vs titxt"; fail=1; }
check "titxt address lines" "@0000 @10000 @1000000" "$(grep '^@' t.txt | tr '\n' ' ' | sed 's/ $//')"
check "titxt ends in q and an empty line" "q||" "$(tail -n 2 t.txt | tr '\n' '|')"
# 40 bytes at 0x1000: 16, 16 and 8 bytes, each byte followed by a blank.
srec_cat -generate 0x1000 0x1028 -repeat-data 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 -o forty.hex -intel
"$vt" forty.hex -otitxt forty.txt
check "40 bytes" "@1000|48|48|24|q|" "$(awk '/^@/ || /^q/ { printf "%s|", $0; next } NF { printf "%d|", length($0) } END {}' forty.txt)"
# The dump reads four address digits.
"$vt" -d forty.txt >dump.txt 2>&1
check_contains "titxt dump" dump.txt "TI-.txt file dump:" " 1000 :  00 01 02 03" " 1020 :  20 21 22 23 24 25 26 27"
# A model without data gives "q" and an empty line.
printf '%%locals\nm.c\n_x 10 0 RAM\n' >empty.sym
"$vt" empty.sym -otitxt empty.txt
check "empty titxt" "q||" "$(tr '\n' '|' <empty.txt)"

# -d on a hex file has nothing to print: warning 634 and a blank line.
expect_status "dump hex" 0 '(634) error dumping "img.hex"' "$vt" -d img.hex
check "blank line" "" "$(cat "$dir/out.txt")"

# Bad Intel HEX lines: warning 635 or 636 with the line, the blocks before stay.
good=$(head -n 3 img.hex)
mangle() { printf '%s\n%s\n' "$good" "$1" >bad.hex; }
while IFS='|' read -r name line message; do
  mangle "$line"
  expect_status "hex: $name" 0 "$message" "$vt" bad.hex -oihex bad_out
  srec_cat bad_out.hex -intel -o /dev/null 2>/dev/null || { echo "FAIL hex: $name: output unreadable"; fail=1; }
done <<'EOF'
no colon|0400000001020304F2|(635) invalid HEX file "bad.hex" on line 4
bad digit|:0400000001020G04F2|(635) invalid HEX file "bad.hex" on line 4
count past the line|:10000000010203|(635) invalid HEX file "bad.hex" on line 4
count short of the line|:0100000001020304F2|(635) invalid HEX file "bad.hex" on line 4
base record of 4 bytes|:040000040001000000F7|(635) invalid HEX file "bad.hex" on line 4
checksum|:0400000001020304F3|(636) checksum error in Intel HEX file "bad.hex" on line 4
empty line||(635) invalid HEX file "bad.hex" on line 4
EOF
# A line over 511 characters.
long=":FF0000$(printf '00%.0s' $(seq 1 255))01"
mangle "$long"
expect_status "hex: over-long line" 0 '(635) invalid HEX file "bad.hex" on line 4' "$vt" bad.hex -oihex bad_out
# Published start records: a 05 record with four bytes reads.
printf ':0400000001020304F2\n:0400000500001234B1\n:00000001FF\n' >start.hex
expect_status "hex: 05 record" 0 "" "$vt" start.hex -os19 start_s
check "hex: 05 record: the S-records" "yes" "$(grep -q '^S10700000102030' start_s.hex && echo yes)"
# The S-records' extension is .hex too: an output that would replace its input is refused.
expect_status "hex: output over the input" 1 "start.hex: (398) output file can't be also an input file" \
  "$vt" start.hex -os19 start
check "hex: output over the input: the input kept" "yes" "$(grep -q '^:0400000500001234B1' start.hex && echo yes)"

# S-records: bad count, bad checksum; S5 is skipped and S9 after it ends the file.
printf 'S00600004844521B\nS107000001020304EE\nS5030001FB\nS9030000FC\nS1050010AABB85\n' >c.s19
expect_status "s19 with S5" 0 "" "$vt" c.s19 -otitxt c
check "data before the termination only" "@0000|01 02 03 04 |q||" "$(tr '\n' '|' <c.txt)"
while IFS='|' read -r name line; do
  printf 'S107000001020304EE\n%s\n' "$line" >bad.s19
  expect_status "s19: $name" 0 '(635) invalid HEX file "bad.s19" on line 2' "$vt" -is19 bad.s19 -otitxt bad
done <<'EOF'
count past the line|S10F0010AABB85
count below the address|S101001085
checksum|S1050010AABB86
bad digit|S1050010AXBB85
EOF
exit $fail
