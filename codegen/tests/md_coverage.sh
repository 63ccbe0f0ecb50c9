#!/usr/bin/env bash
# The pattern-coverage report: every C kernel of tests/e2e is compiled by the
# driver with QUIL18_MD_COVERAGE set, once with code space preferred (the
# driver's default) and once with speed preferred, the float kernels once more
# with 32-bit doubles, the pointer and interrupt kernels once more for a chip
# with 128 KiB of program memory and far RAM, the pointer kernels once more
# with the lfsr erratum (the file-select pairs loaded through wreg), and the
# kernels that include the library's headers (L/). The counts of all runs are summed
# per pattern; the patterns never selected are printed. Every one of them must
# stand in md_unselected.txt: a pattern newly unselected fails the test. A
# pattern of the list that is selected now, or that the description no longer
# has, is printed for removal from the list.
source "$QUIL18_SOURCE/tests/testlib.sh"
q=$QUIL18_STAGE/bin/quil18
e2e=$QUIL18_SOURCE/tests/e2e
known=$QUIL18_SOURCE/codegen/tests/md_unselected.txt
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# build <run name> <chip> <option>... -- <file.c>...: the assembly only, its counts in <run name>.cov.
build() {
  local name=$1 chip=$2 opts=(); shift 2
  while [ "$1" != -- ]; do opts+=("$1"); shift; done
  shift
  mkdir -p "$dir/$name"
  (cd "$dir/$name" && QUIL18_MD_COVERAGE="$dir/$name.cov" "$q" -Q "--chip=$chip" -S "${opts[@]}" "-I$e2e" -DE2E_TARGET \
    "$@" "$e2e/target_support.c" >out.txt 2>&1) ||
    { echo "FAIL $name: quil18"; grep -v 'warning' "$dir/$name/out.txt" | head -5; fail=1; }
  [ -s "$dir/$name.cov" ] || { echo "FAIL $name: no counts written"; fail=1; }
}

# The runs, one a line, built two at a time.
for k in "$e2e"/[A-GL]/*.c; do
  n=$(basename "$(dirname "$k")")_$(basename "$k" .c)
  echo "$n 18F452 -- $k"
  echo "${n}_speed 18F452 --opt=9,asm,speed -- $k"
  case $k in
    */G/*) echo "${n}_d32 18F452 --double=32 -- $k" ;;
    */C/*|*/F/*) echo "${n}_big 18F8722 --ram=default,+100000-10FFFF -- $k" ;;
  esac
  case $k in
    */C/*) echo "${n}_lfsr 18F4620 --errata=lfsr -- $k" ;;
  esac
done >"$dir/runs"
export -f build; export q e2e dir
export fail=0
# Two builds at a time (tests/test_times.txt gives the test two cores).
xargs -P 2 -L 1 bash -c 'build "$@"; exit $fail' _ <"$dir/runs" || fail=1

# Sum the counts; a pattern's name, its count, where it stands.
cat "$dir"/*.cov | awk '{ n[$1] += $2; at[$1] = $3 } END { for (p in n) print p, n[p], at[p] }' |
  sort >"$dir/counts"
awk '$2 == 0 { print $1 }' "$dir/counts" >"$dir/unselected"
echo "patterns: $(wc -l <"$dir/counts"), never selected: $(wc -l <"$dir/unselected")"
awk '$2 == 0 { print "  " $1, $3 }' "$dir/counts"

grep -v '^#' "$known" | awk 'NF { print $1 }' | sort >"$dir/known"
new=$(comm -23 "$dir/unselected" "$dir/known")
if [ -n "$new" ]; then
  echo "FAIL patterns no kernel selects, not in codegen/tests/md_unselected.txt (give them a kernel, or list them):"
  printf '%s\n' "$new"
  fail=1
fi
selected=$(comm -13 "$dir/unselected" "$dir/known" | while read -r p; do
  grep -q "^$p " "$dir/counts" && echo "$p (selected now)" || echo "$p (no such pattern)"
done)
[ -z "$selected" ] || printf 'NOTE remove from codegen/tests/md_unselected.txt:\n%s\n' "$selected"
exit $fail
