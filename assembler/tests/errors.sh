#!/usr/bin/env bash
# Bad input: each case must give its numbered message with file and line,
# exit status 1 and no object file (a stale one is removed too).
source "$QUIL18_SOURCE/tests/testlib.sh"
asteron=$QUIL18_STAGE/bin/asteron

# case <name> <expected message text> <source text>
case_() {
  local name=$1 want=$2 src=$3
  printf '%b' "$src" >"$dir/$name.as"
  echo stale >"$dir/$name.obj"
  expect_status "$name" 1 "$want" "$asteron" -o"$dir/$name.obj" "$dir/$name.as"
  if [ -e "$dir/$name.obj" ]; then echo "FAIL $name: object file left behind"; fail=1; fi
}

case_ unknown_op     "unknown_op.as: 2: (1400) unknown instruction or directive \"movx\"" '\tnop\n\tmovx 1\n'
case_ missing        "missing.as: 1: (1401) missing operand for \"movlw\"" '\tmovlw\n'
case_ too_many       "too_many.as: 1: (1403) too many operands for \"clrf\"" '\tclrf 1,0,1,1\n'
case_ bad_dest       "bad_dest.as: 1: (1402) illegal operand \"q\"" '\tmovf 1,w,q\n'
case_ twice_dest     "twice_dest.as: 1: (1402) illegal operand \"f\"" '\tmovf 1,w,f\n'
case_ literal_range  "literal_range.as: 3: (1404) value 256 out of range (-128 to 255)" '\n\n\tmovlw 256\n'
case_ bit_range      "bit_range.as: 1: (1404) value 8 out of range (0 to 7)" '\tbsf 1,8\n'
case_ bank_range     "bank_range.as: 1: (1404) value 16 out of range (0 to 15)" '\tmovlb 16\n'
case_ file_range     "file_range.as: 1: (1404) value 4096 out of range (0 to 4095)" '\tmovwf 4096\n'
case_ lfsr_range     "lfsr_range.as: 1: (1404) value 3 out of range (0 to 2)" '\tlfsr 3,0\n'
case_ unterminated   "unterminated.as: 1: (1405) unterminated string" '\tdb "abc\n'
case_ syntax         "syntax.as: 1: (1406) expression syntax error at \")\"" '\tmovlw 1+)\n'
case_ twice          "twice.as: 2: (1407) symbol \"a\" is defined more than once" 'a:\tnop\na:\tnop\n'
case_ div_zero       "div_zero.as: 1: (1408) division by zero" '\tmovlw 1/0\n'
case_ skip_branch    "skip_branch.as: 2: (1409) branch target out of range" '\tbtfsc 1,1\n\tbra $+5000\n'
case_ ds_forward     "ds_forward.as: 1: (1410) \"ds\" needs an absolute value known in the first pass" '\tds n\nn equ 2\n'
case_ ds_extern      "ds_extern.as: 1: (1410) \"ds\" needs an absolute value" '\tds ext\n'
case_ psect_flag     "psect_flag.as: 1: (1413) bad psect flag \"colour=red\"" '\tpsect t,colour=red\n'
case_ psect_class    "psect_class.as: 2: (1414) psect \"t\" declared with another class" '\tpsect t,class=CODE\n\tpsect t,class=RAM\n'
case_ circular       "circular.as: 3: (1415) circular definition of symbol" 'a equ low b\nb equ low a\n\tmovlw a\n'
case_ no_name        "no_name.as: 1: (1416) \"equ\" needs a name" '\tequ 5\n'
case_ end_extern     "end_extern.as: 1: (1417) \"ext\" is not a label of this module" '\tend ext\n'
case_ bad_float      "bad_float.as: 1: (1419) bad floating constant \"1.5x\"" '\tfcf 1.5x\n'
case_ digit          "digit.as: 1: (223) digit out of range" '\tmovlw 12ab\n'
case_ char           "char.as: 1: (228) illegal character (0x2A)" '*\n'
case_ deep           "deep.as: 1: (1406) expression syntax error" "\tmovlw $(printf '(%.0s' {1..300})1$(printf ')%.0s' {1..300})\n"
case_ long_chain     "long_chain.as: 1: (1406) expression syntax error" "\tmovlw 1$(printf '+1%.0s' {1..5000})\n"
case_ nul_byte       "nul_byte.as: 2: (228) illegal character (0x0)" '\tnop\n\tmovlw 1\0\tnop\n'
long=$(printf 'a%.0s' {1..498})
case_ long_label     "long_label.as: 2: (1420) name of 498 characters is too long (at most 240)" "\tpsect text,class=CODE\n$long:\tnop\n\tglobal $long\n"
case_ long_psect     "long_psect.as: 1: (1420) name of 498 characters is too long (at most 240)" "\tpsect $long,class=CODE\n\tnop\n"
long=$(printf 'a%.0s' {1..240})
printf '\tpsect %s,class=CODE\n%s:\tnop\n\tglobal %s\n' "$long" "$long" "$long" >"$dir/longest.as"
expect_status "longest names" 0 "" "$asteron" -o"$dir/longest.obj" "$dir/longest.as"

# No output may name the input: a failed run would delete it. The input stays
# as it was, and so does the listing-record file's would-be name.
printf '\tbogus\n' >"$dir/bad.as"
cp "$dir/bad.as" "$dir/f.obj"
ln -s bad.as "$dir/link.as"
for args in "$dir/f.obj" "-o$dir/bad.as $dir/bad.as" "-o$dir/./bad.as $dir/bad.as" "-o$dir/link.as $dir/bad.as" \
            "-l$dir/bad.rlf $dir/bad.rlf" "--hex=$dir/bad.as $dir/bad.as"; do
  [ -e "$dir/bad.rlf" ] || cp "$dir/bad.as" "$dir/bad.rlf"
  # shellcheck disable=SC2086
  expect_status "output names input: $args" 1 "(398) output file can't be also an input file" "$asteron" $args
done
check "inputs kept" "$(printf '\tbogus')" "$(cat "$dir/bad.as")$(cmp -s "$dir/bad.as" "$dir/f.obj" || echo " f.obj changed")$(cmp -s "$dir/bad.as" "$dir/bad.rlf" || echo " bad.rlf changed")"

# A failed run leaves no listing records either (a stale one goes too).
echo stale >"$dir/fail.rlf"
printf '\tbogus\n' >"$dir/fail.as"
expect_status "listing records after failure" 1 "(1400)" "$asteron" -l"$dir/fail.lst" -o"$dir/fail.obj" "$dir/fail.as"
[ ! -e "$dir/fail.rlf" ] || { echo "FAIL listing records left behind"; fail=1; }
# ... but an output that is no regular file (a pipe, /dev/null) stays.
mkfifo "$dir/fail.fifo"
expect_status "a pipe as the object" 1 "(1400)" "$asteron" -o"$dir/fail.fifo" "$dir/fail.as"
[ -p "$dir/fail.fifo" ] || { echo "FAIL a pipe given as the object was removed"; fail=1; }
printf '\tpsect text,class=CODE\n\tnop\n' >"$dir/good.as"
expect_status "object not writable" 1 "(378)" "$asteron" -l"$dir/good.lst" -o"$dir/nodir/good.obj" "$dir/good.as"
[ ! -e "$dir/good.rlf" ] || { echo "FAIL listing records left beside a missing object"; fail=1; }

# A huge line and a huge file: a message, no crash.
{ printf '\tmovlw '; head -c 2000000 /dev/zero | tr '\0' 'x'; printf '\n\tbogus\n'; } >"$dir/huge_line.as"
expect_status "huge line" 1 "huge_line.as: 2: (1400)" "$asteron" -o"$dir/huge_line.obj" "$dir/huge_line.as"
[ ! -e "$dir/huge_line.obj" ] || { echo "FAIL huge line: object file left behind"; fail=1; }
head -c 3000000 /dev/urandom >"$dir/binary.as"
"$asteron" -o"$dir/binary.obj" "$dir/binary.as" >/dev/null 2>&1
[ $? -eq 1 ] && [ ! -e "$dir/binary.obj" ] || { echo "FAIL random bytes"; fail=1; }

# Command line.
expect_status "no input" 1 "(614)" "$asteron"
expect_status "missing input" 1 "(141) can't open assembler source file" "$asteron" -o"$dir/x.obj" "$dir/nonexistent.as"
expect_status "unknown option" 1 '(168) unknown option "--bogus"' "$asteron" --bogus x.as
exit $fail
