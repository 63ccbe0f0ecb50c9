#!/usr/bin/env bash
# mdgen on faulty descriptions (faults.txt): each case gives exactly its
# numbered file:line: messages, exit status 1 and no output files. On the
# test description it succeeds, writes the same bytes on two runs, and its
# --dump matches test.dump. A description with more keys than the
# transition table holds is refused as well.
# test.dump is golden: the dump is mdgen's own view of its tables, which no
# outside tool reads; the instructions the templates write are checked
# against the instruction table (pic18_isa.h, itself checked against the
# instruction-set data) and run in gpsim by the end-to-end tests.
source "$QUIL18_SOURCE/tests/testlib.sh"
mdgen=$1
here=$QUIL18_SOURCE/codegen/mdgen/tests
edf=--edf=$QUIL18_SOURCE/dat/en_msgs.txt

run_case() {   # name, description text, expected messages
  mkdir -p "$dir/c" && rm -f "$dir/c"/*
  printf '%s\n' "$2" >"$dir/c/case.md"
  (cd "$dir/c" && "$mdgen" "$edf" -n t -o out case.md >"$dir/out.txt" 2>"$dir/err.txt"); local rc=$?
  check "$1: status" 1 "$rc"
  check "$1: messages" "$3" "$(cat "$dir/out.txt" "$dir/err.txt")"
  if [ -e "$dir/c/out.h" ] || [ -e "$dir/c/out.cpp" ]; then echo "FAIL $1: output written"; fail=1; fi
}

# Split the table of cases and run each.
name='' text='' want='' part=''
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    '#'*) [ -z "$part" ] && continue ;;
  esac
  case $line in
    '=== '*) [ -n "$name" ] && run_case "$name" "$text" "$want"
             name=${line#=== } text='' want='' part=md; continue ;;
    '--- messages') part=msg; continue ;;
  esac
  if [ "$part" = md ]; then text+="${text:+$'\n'}$line"; else want+="${want:+$'\n'}$line"; fi
done <"$here/faults.txt"
[ -n "$name" ] && run_case "$name" "$text" "$want"

# Warnings alone: the tables are written and the status is 0.
printf '%s\n' 'goal stmt = 92' 'goal rewrite = 197' 'goal spare' 'stmt <- ID' '    kind none' \
  'stmt <- ID' '    kind none' '    tpl "Movf\tx"' >"$dir/warn.md"
"$mdgen" "$edf" -o "$dir/warn" "$dir/warn.md" >"$dir/out.txt" 2>"$dir/err.txt"
check "warnings: status" 0 "$?"
check "warnings: messages" "$dir/warn.md: 3: (1612) goal \"spare\" is declared but never asked for (warning)
$dir/warn.md: 8: (1616) template \"Movf\\tx\": upper-case letter that is no escape (warning)
$dir/warn.md: 6: (1613) pattern is shadowed by the pattern at line 4 (warning)" "$(cat "$dir/out.txt" "$dir/err.txt")"
[ -s "$dir/warn.cpp" ] || { echo "FAIL warnings: no tables written"; fail=1; }

# The test description: no messages, identical bytes on two runs, the dump.
md=$QUIL18_SOURCE/codegen/tests/md/test.md
expect_status "test.md" 0 "" "$mdgen" "$edf" -n test -o "$dir/one" "$md"
expect_status "test.md again" 0 "" "$mdgen" "$edf" -n test -o "$dir/two" "$md"
sed "s/two\.h/one.h/" "$dir/two.cpp" | cmp -s "$dir/one.cpp" - || { echo "FAIL: two runs differ (.cpp)"; fail=1; }
sed 's/two/one/' "$dir/two.h" | cmp -s "$dir/one.h" - || { echo "FAIL: two runs differ (.h)"; fail=1; }
"$mdgen" "$edf" --dump "$md" >"$dir/dump.txt" 2>&1
diff -u "$here/test.dump" "$dir/dump.txt" || { echo "FAIL: --dump differs from test.dump"; fail=1; }
# Every pattern row names its source line.
rows=$(grep -c '^    {0x' "$dir/one.cpp"); named=$(grep -cE '^    \{0x.*// [0-9]+ [a-z]+\.md:[0-9]+' "$dir/one.cpp")
check "rows with source lines" "$((rows - 1))" "$named"

# Capacity: 248 goals x 40 operators need more keys than the table has.
awk 'BEGIN { print "goal stmt = 92"; print "goal rewrite = 197"
  n = split("!= % & && * + , - / : < << <= = =% =& =* =+ =- =/ =<< == =>> =^ =| > >= >> ? ^ | || $ ( ++ -- -> := ; .", ops, " ")
  for (g = 1; g <= 248; g++) { printf "goal g%d\n", g; printf "stmt <- \"=\"(g%d, _)\n", g }
  for (g = 1; g <= 248; g++) for (o = 1; o <= n; o++) printf "g%d <- \"%s\"(_, _)\n", g, ops[o] }' >"$dir/big.md"
expect_status "capacity" 1 "(1611)" "$mdgen" "$edf" -o "$dir/big" "$dir/big.md"
[ -e "$dir/big.cpp" ] && { echo "FAIL capacity: output written"; fail=1; }
exit $fail
