#!/usr/bin/env bash
# vantrel's DWARF dumper on DWARF 2 that another compiler wrote: clang
# compiles C for a 32-bit target with -gdwarf-2 (line programs with
# columns, call frames, location lists, macro information); every listing
# must agree with llvm-dwarfdump on the same object, and the dump gives no
# warning.
source "$QUIL18_SOURCE/tests/testlib.sh"
vt=$QUIL18_STAGE/bin/vantrel
cd "$dir"
for tool in clang llvm-dwarfdump; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done

cat >t.c <<'EOF'
#define TWICE(x) ((x) * 2)
#define LIMIT 10
struct point { int x, y; struct point *next; unsigned flag : 3; };
enum mode { OFF, ON = 5 };
static int counter;
int g(int);
int area(struct point *p, enum mode m) {
  int a = p->x * p->y;
  if (m == ON) counter++;
  return a + counter;
}
int f(int a, int b) { int s = 0; for (int i = 0; i < a; i++) s += g(TWICE(i) + b); return s > LIMIT ? s : b; }
EOF
for opt in O0 O2; do
  clang --target=i386-linux-gnu -gdwarf-2 -$opt -fdebug-macro -fno-asynchronous-unwind-tables -c t.c -o $opt.o \
    || { echo "FAIL: clang -$opt"; exit 1; }
  expect_status "dump -$opt" 0 "" "$vt" -d $opt.o
  cp "$dir/out.txt" $opt.txt
  llvm-dwarfdump --debug-info --debug-line --debug-frame --debug-loc --debug-macro $opt.o >$opt.llvm 2>/dev/null

  # The DIE tags in order.
  check "-$opt: DIE tags" \
    "$(awk '$2 ~ /^DW_TAG_/ { t = substr($2, 8); gsub(/_/, " ", t); print t }' $opt.llvm)" \
    "$(awk '/^ *\+[a-z]/ && / @ 0x/ { sub(/^ *\+/, ""); sub(/ \([0-9]+\) @ .*/, ""); print }' $opt.txt)"
  # The line matrix: address, line, column.
  check "-$opt: line rows" \
    "$(awk '/^0x0000000000/ { a = substr($1, 3); print toupper(a), $2, $3 }' $opt.llvm)" \
    "$(awk '/^[0-9][0-9][0-9][0-9][0-9]:  [0-9A-F]+  / { print $2, $4, $5 }' $opt.txt)"
  # The call frame instructions by name.
  check "-$opt: call frame instructions" \
    "$(awk '/^  DW_CFA_/ { sub(/:.*/, "", $1); print $1 }' $opt.llvm)" \
    "$(awk '/^        DW_CFA_/ { sub(/\(.*/, "", $1); print $1 }' $opt.txt)"
  # Location list ranges.
  check "-$opt: location ranges" \
    "$(awk '/^ *\(0x/ { gsub(/[(),:]/, " "); printf "%s..%s\n", toupper(substr($1, 3)), toupper(substr($2, 3)) }' $opt.llvm)" \
    "$(awk '/^range=0x/ { sub(/^range=/, ""); sub(/ size=.*/, ""); gsub(/0x/, ""); print }' $opt.txt)"
  # Macro definitions.
  check "-$opt: macros" \
    "$(awk '/DW_MACINFO_define/ { sub(/.*macro: /, ""); print }' $opt.llvm)" \
    "$(awk '/DW_MACINFO_define\(/ { sub(/^[^"]*"/, ""); sub(/"\)$/, ""); print }' $opt.txt)"
done
exit $fail
