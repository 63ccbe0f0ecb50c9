#!/usr/bin/env bash
# COD files from small models, read by gputils' gpvc and by vantrel's own
# dump: no data, data above 64 KB, -f, long names; recognition by the date
# field; dumps of damaged files end with the numbered message.
source "$QUIL18_SOURCE/tests/testlib.sh"
vt=$QUIL18_STAGE/bin/vantrel
cd "$dir"
command -v gpvc >/dev/null || { echo "FAIL: gpvc is not installed (scripts/install-deps.sh)"; exit 1; }
export SOURCE_DATE_EPOCH=1765497600    # 12 Dec 2025 00:00 UTC

# Symbols only: no memory map, no code blocks.
printf '_x 10 0 RAM\n_f 200 0 CODE\n_y 20 0 RAM\n%%locals\nm.obj\n_loc 30 0 RAM\n' >m.sym
expect_status "symbols only" 0 "" "$vt" -p18F452 m.sym -ocod
"$vt" -d m.cod >dump.txt 2>&1
check_contains "symbols only: dump" dump.txt "Date:	12Dec25	Time:	00:00" "Memmap:	0/0;" "	_x             (c_byte)               0010" \
  "	_f             (func_void_none)       0200"
check "no code blocks" "" "$(grep '^Code:' dump.txt)"
gpvc -s m.cod >gpvc.txt 2>&1 || { echo "FAIL: gpvc"; cat gpvc.txt; fail=1; }
check_contains "gpvc symbols" gpvc.txt "_x = 10, type =" "_f = 200, type = func_void_none"
# A name of 300 characters (from a P&E map file): 255 in the long table, 12 in the short one.
long=$(printf 'n%.0s' $(seq 300))
{ printf 'P&E Microcomputer Map File\032\000\001\001m.c\000\040\000\000\000\001\000\000'; printf '%s\000' "$long"; } >long.pe
expect_status "long name" 0 "" "$vt" -p18F452 long.pe -ocod
gpvc -s long.cod >gpvc_long.txt 2>&1 || { echo "FAIL: gpvc long"; cat gpvc_long.txt; fail=1; }
check "long name cut to 255" "255" "$(awk '$2 == "=" && length($1) > 200 { print length($1) }' gpvc_long.txt | head -n 1)"
"$vt" -d long.cod 2>/dev/null | grep -q '^	nnnnnnnnnnnn   (' || { echo "FAIL: short name of 12"; fail=1; }
# The directory's date decides recognition.
check "recognised" "==> Confirmed as .COD" "$("$vt" -c m.cod 2>&1 | grep Confirmed)"
cp m.cod bad_date.cod
printf '\010' | dd of=bad_date.cod bs=1 seek=320 conv=notrunc 2>/dev/null
expect_status "eight-character date" 1 "(605)" "$vt" bad_date.cod -otitxt x

# Data below and above 64 KB: every window is in the file, only those below are indexed.
printf ':020000040000FA\n:0400100001020304E2\n:020000040001F9\n:02000000AABB99\n:00000001FF\n' >two.hex
expect_status "above 64 KB" 0 "" "$vt" -p18F452 two.hex -ocod
"$vt" -d two.cod >dump2.txt 2>&1
check "one index entry" "Code: 00h at block 2" "$(grep '^Code:' dump2.txt)"
check "blocks in the file" "$((4 * 512))" "$(stat -c %s two.cod)"
gpvc -a two.cod >gpvc2.txt 2>&1 || { echo "FAIL: gpvc two.cod"; cat gpvc2.txt; fail=1; }
check_contains "gpvc image" gpvc2.txt "000000-0001ff: 2" "000010:  0201 0403"

# -f: no locals table, and local symbols go out under dotted names.
expect_status "-f" 0 "" "$vt" -f -p18F452 m.sym -ocod f.cod
"$vt" -d f.cod >dumpf.txt 2>&1
check_contains "-f" dumpf.txt "Locals: 0/0"

# Damaged files: the dump ends with its message and status 1.
head -c 300 m.cod >short.cod
expect_status "short directory" 1 '(1037) short read on directory block' "$vt" -icod -d short.cod
head -c 600 m.cod >cut.cod
expect_status "cut symbol table" 1 '(619) I/O error reading symbol table' "$vt" -icod -d cut.cod
exit $fail
