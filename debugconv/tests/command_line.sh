#!/usr/bin/env bash
# vantrel's command line: the list and usage texts, output naming, and
# every fatal message of the command line and of detection ending the run
# with status 1 and no output file left behind; errors in a P&E input do
# the same.
source "$QUIL18_SOURCE/tests/testlib.sh"
vt=$QUIL18_STAGE/bin/vantrel
cd "$dir"
printf ':0400000001020304F2\n:00000001FF\n' >a.hex
printf 'not a format\n' >junk.txt

expect_status "list" 0 "Keys may be unambiguously abbreviated." "$vt" -l
check_contains "list rows" "$dir/err.txt" "morvel     MOR-VEL Software" "titxt      TI-.TXT" "pe         P&E"
expect_status "usage" 1 "VANTREL: the symbol file reformatter" "$vt" -h
expect_status "unknown option" 1 "Unrecognized option '-q'VANTREL" "$vt" -q a.hex

# Output names: from the first input, from the last name, given with or
# without an extension; -o with the key in the next argument; a format once.
mkdir names && cd names && cp ../a.hex .
while IFS='|' read -r args files; do
  rm -f ./*.s19 ./*.txt ./*.sym ./*.pe out* sub/* 2>/dev/null; mkdir -p sub/x.y
  # shellcheck disable=SC2086
  "$QUIL18_STAGE/bin/vantrel" $args 2>/dev/null || { echo "FAIL naming $args: status"; fail=1; }
  for f in $files; do [ -f "$f" ] || { echo "FAIL naming $args: no $f"; ls; fail=1; }; done
done <<'EOF'
a.hex -otitxt|a.txt
a.hex -otitxt -ope|a.txt a.pe
a.hex -otitxt out|out.txt
a.hex -otitxt out.x|out.x
a.hex -otitxt out -ope|out.txt out.pe
a.hex -o titxt|a.txt
a.hex -otitxt -otitxt|a.txt
a.hex -otitxt sub/x.y/out|sub/x.y/out.txt
EOF
mkdir -p ../obj && cp a.hex ../obj/main
"$vt" -e ../obj/main -otitxt 2>/dev/null
[ -f ../obj/main.txt ] || { echo "FAIL: ../obj/main gives ../obj/main.txt"; fail=1; }
cd "$dir"

# Fatal messages: status 1, the message, and no output file.
while IFS='|' read -r number args; do
  rm -rf run && mkdir run && cp a.hex junk.txt run/
  (cd run && eval "\"$vt\" $args" </dev/null >../out.txt 2>../err.txt)
  check "fatal $number: status" 1 "$?"
  check_contains "fatal $number: message" err.txt "($number)"
  check "fatal $number: no output" "a.hex junk.txt" "$(ls run | tr '\n' ' ' | sed 's/ $//')"
done <<'EOF'
602|a.hex -o -v
603|a.hex -oco
603|a.hex -ot
604|a.hex -oCOD
604|-ixyz a.hex -otitxt
605|a.hex junk.txt -otitxt
608|--pathspec=C:\\src a.hex -otitxt
609|-p a.hex -otitxt
610|-n a.hex -otitxt
611|$(for i in $(seq 128); do printf 'a.hex '; done) -otitxt
613|a.hex
614|-otitxt
141|missing.hex -otitxt
141|@missing.args
EOF
# An output that can't be written names its file: one in a folder where no
# file can be made (/proc, even for root) when it is opened, one whose bytes
# don't reach the device (a link to /dev/full) when it is committed.
expect_status "folder can't be written" 1 '(378) can'"'"'t create output file "/proc/vantrel-out.txt"' \
  "$vt" a.hex -otitxt /proc/vantrel-out.txt
ln -s /dev/full full.txt
expect_status "output can't be written" 1 '(413) write error on "full.txt"' "$vt" a.hex -otitxt full.txt
check "no output beside the link" "" "$(ls full.txt.* 2>/dev/null)"
expect_status "later outputs removed" 1 '(413) write error on "full.txt"' "$vt" a.hex -otitxt full.txt -ope later
check "no later output" "" "$(ls later* 2>/dev/null)"

# The 128th input is refused even when the rest are good.
rm -rf run && mkdir run && cp a.hex run/
(cd run && "$vt" $(for i in $(seq 127); do printf 'a.hex '; done) -otitxt >/dev/null 2>&1)
check "127 inputs" 0 "$?"

# -c identifies without writing; -w-10 keeps the level and says 523.
expect_status "identify" 0 "==> Confirmed as Intel HEX" "$vt" -c a.hex -otitxt c.txt
[ ! -e c.txt ] || { echo "FAIL: -c wrote an output"; fail=1; }
expect_status "bad -W" 0 "(523) argument to -W option (-10) illegal and ignored" "$vt" -w-10 a.hex -otitxt w
expect_status "missing -W" 1 "(393) missing argument to -W" "$vt" -wx a.hex -otitxt w
# -w! makes the warning of a hex dump a failure.
expect_status "warnings fail" 1 "(634)" "$vt" -w0! -d a.hex
# -Efile appends the messages to the file.
"$vt" -Eerrs.txt -d a.hex >/dev/null 2>&1
check_contains "-E file" errs.txt "(634)"

# P&E inputs cut short anywhere, or naming a file they do not list: errors, no output.
printf '%%locals\nmain.c\n_main 100 0 CODE\n10 100 0 CODE\n_loop 104 0 CODE\n' >lines.sym
"$vt" lines.sym -ope good.pe 2>/dev/null || fail=1
size=$(stat -c %s good.pe)
for cut in 0 20 27 29 30 36 40 44 50 $((size - 1)); do
  head -c "$cut" good.pe >cut.pe
  rm -f out.txt
  expect_status "P&E cut at $cut" 1 '(1037) short read on cut.pe' "$vt" -ipe cut.pe -otitxt cutout
  [ ! -e cutout.txt ] || { echo "FAIL P&E cut at $cut: output left"; fail=1; }
done
# P&E read -> write -> read: the file written from a P&E input reads back to itself.
"$vt" good.pe -ope round1.pe 2>/dev/null && "$vt" round1.pe -ope round2.pe 2>/dev/null || fail=1
cmp -s round1.pe round2.pe || { echo "FAIL: P&E round trip"; fail=1; }
strings good.pe >pe_strings.txt
check_contains "P&E names upper-cased" pe_strings.txt "MAIN.C" "_MAIN" "_LOOP"
# File number 9 in the first record (magic 27, counts 3, "MAIN.C" 7, address 4: offset 41).
cp good.pe badfile.pe
printf '\011' | dd of=badfile.pe bs=1 seek=41 conv=notrunc 2>/dev/null
expect_status "P&E file number" 1 '(1640) file number 9 in P&E map file "badfile.pe" names no file' "$vt" badfile.pe -otitxt bf
[ ! -e bf.txt ] || { echo "FAIL: P&E file number: output left"; fail=1; }
# With --emax=1 the second error ends the run.
printf '\011' | dd of=badfile.pe bs=1 seek=54 conv=notrunc 2>/dev/null
expect_status "error limit" 1 'too many errors (2)' "$vt" --emax=1 badfile.pe -otitxt bf
# More records than the count holds.
awk 'BEGIN { print "%locals"; print "m.c"; for (i = 0; i < 65536; i++) printf "s%d %X 0 CODE\n", i, i }' >many.sym
expect_status "P&E too many" 1 '(1641) too many records for P&E map file "many.pe" (65536)' "$vt" many.sym -ope many
[ ! -e many.pe ] || { echo "FAIL: P&E too many: output left"; fail=1; }
exit $fail
