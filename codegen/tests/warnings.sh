#!/usr/bin/env bash
# The warnings a whole build gives: each case of warnings.txt is built by
# one `quil18 --chip=18F4620` call (with the options of a first line
# "// opts ..." in the case) and the message numbers of every pass, in order,
# must be the expected ones (none: the build is silent). The code the
# installation compiles for the program (the library, printf's doprnt.c)
# must draw no warning; a variable is named by its C name.
source "$QUIL18_SOURCE/tests/testlib.sh"
quil18=$QUIL18_STAGE/bin/quil18
here=$QUIL18_SOURCE/codegen/tests
n=0
run_case() {
  local name=$1 expected=$2 src=$dir/$1.c opts
  n=$((n + 1))
  opts=$(sed -n '1s|^// opts ||p' "$src")
  # shellcheck disable=SC2086
  (cd "$dir" && "$quil18" -Q --chip=18F4620 $opts "--outdir=$dir" "--objdir=$dir" "$name.c" >"$dir/$name.out" 2>&1)
  local got
  # Message lines: a caret line of the parser (after a tab), "file: line: (n)", "file: (n)" or "(n)";
  # the echoed source lines are none of these.
  got=$(grep -E $'^\t|^[^ ]*: ([0-9]+: )?\\(|^\\(' "$dir/$name.out" | sed -nE 's/^[^(]*\(([0-9]+)\).*/\1/p' |
    grep -vx 908 | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$expected" ]; then
    echo "FAIL $name: expected [$expected], got [$got]"
    sed 's/^/    /' "$dir/$name.out" | cut -c1-200 | head -20
    fail=1
  fi
}
name=""
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    "#"\ *) continue ;;
    "=== "*)
      [ -n "$name" ] && run_case "$name" "$expected"
      name=${line#=== }; expected=${name#*:}; name=${name%%:*}; expected=$(echo $expected)
      : >"$dir/$name.c" ;;
    *) printf '%s\n' "$line" >>"$dir/$name.c" ;;
  esac
done <"$here/warnings.txt"
[ -n "$name" ] && run_case "$name" "$expected"
# 1090 names the variable as the program does, not by its assembler name.
check_contains "1090 by C name" "$dir/global-never-used.out" '(1090) variable "spare" is not used'
echo "$n cases"
exit $fail
