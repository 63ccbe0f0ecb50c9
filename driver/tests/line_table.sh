#!/usr/bin/env bash
# The debug line table of a float program (functions of the float library
# far longer than 255 bytes): the code generator gives every statement its
# line, so no line runs past 255 addresses (no warning 1289), and gpvc, which
# reads the COD file, finds each statement of main at addresses inside main;
# every line of the program lies inside the function that holds it (a
# function's closing line is not given to the code or data of the psect after
# it, such as the initialised-data image).
source "$QUIL18_SOURCE/tests/testlib.sh"
need gpvc
Q=$QUIL18_STAGE/bin/quil18
e2e=$QUIL18_SOURCE/tests/e2e
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp ASAN_OPTIONS=detect_leaks=0
unset QUIL18_OPTIONS
mkdir -p "$TMPDIR" "$dir/w"
cd "$dir/w"
cp "$e2e/G/farith.c" "$e2e/target_support.c" .
"$Q" -Q --chip=18F452 --output=intel,cod "-I$e2e" "-I$e2e/G" -DE2E_TARGET farith.c target_support.c >out.txt 2>&1
check "status" 0 $?
if grep -q '(1289)' out.txt; then echo "FAIL: line range warnings"; grep '(1289)' out.txt | head -3; fail=1; fi
[ -s farith.cod ] || { echo "FAIL: no COD file"; exit 1; }

# gpvc's line table: source line, address (hexadecimal) and file of every entry with code.
gpvc -l farith.cod >gpvc.txt 2>&1
awk '$0 ~ /^ +[0-9]+ +[0-9]+ +[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f] / && $3 != "000000" { print $2, $3, $NF }' \
  gpvc.txt >lines.txt
check "gpvc: lines of farith.c" "yes" "$(grep -q ' farith.c$' lines.txt && echo yes)"
# The functions' bounds from the symbol file: _f and __end_of_f.
awk '{ v[$1] = $2 } END { for (s in v) if (s ~ /^__end_of_/) { f = substr(s, 9); if (f in v) print f, v[f], v[s] } }' \
  farith.sym >functions.txt
main_lo=$(awk '$1 == "_main" { print $2 }' functions.txt) main_hi=$(awk '$1 == "_main" { print $3 }' functions.txt)
[ -n "$main_lo" ] || { echo "FAIL: no bounds of _main"; exit 1; }
# Each statement of main's loop has its own entries, inside main.
for text in 'for (i = 0' 'a = as\[i\]' 'b = bs\[i\]' 'CHECKR(RADD' 'CHECKR(RSUB' 'CHECKR(RMUL' 'CHECKR(RDIV' 'done();'; do
  n=$(grep -n "$text" farith.c | grep -v '^[0-9]*:#' | tail -1 | cut -d: -f1)
  got=$(awk -v n="$n" -v lo="$main_lo" -v hi="$main_hi" "$awk_hex"'
    $3 == "farith.c" && $1 == n { a = hex($2); k++; if (a < hex(lo) || a >= hex(hi)) out++ }
    END { print (k > 0 && out == 0) ? "inside main" : k " entries, " out " outside main" }' lines.txt)
  check "line $n ($text)" "inside main" "$got"
done
# Every entry lies inside some function of the program.
outside=$(awk "$awk_hex"'
  NR == FNR { lo[NR] = hex($2); hi[NR] = hex($3); n = NR; next }
  { a = hex($2); in_f = 0; for (i = 1; i <= n; i++) if (a >= lo[i] && a < hi[i]) in_f = 1; if (!in_f) print }' \
  functions.txt lines.txt | head -3)
check "every line inside a function" "" "$outside"
exit $fail
