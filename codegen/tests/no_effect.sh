#!/usr/bin/env bash
# Warnings 759 ("expression generates no code", level -1) and 760 ("portion
# of expression has no effect", level -2).
#  1. The table of no_effect.txt: each statement in a function of its own
#     line; gcc -Wunused-value must say of it what the table says gcc says,
#     coriant (-W-9) must give what the table says it gives, and where the two
#     disagree the table must say why (and only there).
#  2. Through the driver: the messages name the file and line (of an
#     included file too) in the fixed form and in a --warnformat shape, 760
#     is gone at --warn=-1 and both at the default level.
#  3. Code the program did not write draws neither at --warn=-9: the
#     installation's headers' macros, printf's doprnt.c, and the run-time
#     library's modules even when compiled as a program's own.
source "$QUIL18_SOURCE/tests/testlib.sh"
need gcc
bin=$QUIL18_STAGE/bin
here=$QUIL18_SOURCE/codegen/tests
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# ---- 1. the table ----
src=$dir/table.c
cat >"$src" <<'EOF'
#include <stdarg.h>
#include <assert.h>
struct S { int m; };
int a, b, x, *p, arr[4];
volatile int v;
struct S s;
int f(void);
void h(void);
int g(int);
void t(int k, ...)
{
  va_list ap;
  va_start(ap, k);
EOF
first=$(($(wc -l <"$src") + 1))
grep -v '^#' "$here/no_effect.txt" | grep -v '^[[:space:]]*$' >"$dir/rows"
# Fields are split at " | " (so that a statement may hold "||").
field() { sed 's/$/ /' "$dir/rows" | awk -F' [|] ' -v k="$1" '{ print $k }' | sed 's/^[[:space:]]*//; s/[[:space:]]*$//'; }
field 1 | sed 's/^/  /' >>"$src"
paste -d$'\x1f' <(field 1) <(field 2) <(field 3) <(field 4) >"$dir/fields"
printf '  va_end(ap);\n}\nvoid main(void) { t(1, 2); }\n' >>"$src"
last=$((first + $(wc -l <"$dir/rows") - 1))

# gcc's messages by line, as letters; coriant's as numbers.
(cd "$dir" && gcc -fsyntax-only -Wunused-value table.c) >"$dir/gcc.txt" 2>&1
grep -q 'Wunused-value' "$dir/gcc.txt" || { echo "FAIL gcc gave no -Wunused-value message"; cat "$dir/gcc.txt"; exit 1; }
awk -F: '/\[-Wunused-value\]/ {
    c = "?"
    if (index($0, "statement with no effect")) c = "N"
    else if (index($0, "value computed is not used")) c = "V"
    else if (index($0, "comma expression has no effect")) c = "C"
    print $2, c
  }' "$dir/gcc.txt" >"$dir/gcc.lines"
(cd "$dir" && "$bin/premac" "-I$QUIL18_STAGE/include" table.c table.pre && "$bin/parsel" table.pre table.parsel &&
  "$bin/coriant" -W-9 -A table.as table.parsel) >"$dir/coriant.txt" 2>&1
sed -nE 's/^table\.c: ([0-9]+): \((759|760)\).*/\1 \2/p' "$dir/coriant.txt" >"$dir/coriant.lines"
grep -E '\((759|760)\)' "$dir/coriant.txt" | grep -vE '^table\.c: [0-9]+: ' |
  sed 's/^/FAIL a message without the table file and line: /' | grep . && fail=1

# The words of a line's messages, sorted: "-" for none.
said() {
  local w
  w=$(awk -v l="$2" '$1 == l { print $2 }' "$1" | sort | tr '\n' ' ')
  w=${w% }
  echo "${w:--}"
}
norm() { echo $1 | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//'; }
# Whether coriant's numbers agree with gcc's letters: as many, a 759 for each N, a 760 for each V.
agree() {
  local n=0 v=0 k=0 n759=0 n760=0 w
  for w in $1; do case $w in N) n=$((n + 1)); k=$((k + 1)) ;; V) v=$((v + 1)); k=$((k + 1)) ;; C) k=$((k + 1)) ;; esac; done
  for w in $2; do case $w in 759) n759=$((n759 + 1)) ;; 760) n760=$((n760 + 1)) ;; esac; done
  [ $k -eq $((n759 + n760)) ] && [ $n -le $n759 ] && [ $v -le $n760 ]
}
line=$first
while IFS=$'\x1f' read -r stmt want_gcc want_ours why; do
  want_gcc=$(norm "$want_gcc") want_ours=$(norm "$want_ours") why=$(echo $why)
  got_gcc=$(said "$dir/gcc.lines" $line) got_ours=$(said "$dir/coriant.lines" $line)
  [ "$got_gcc" = "$want_gcc" ] || { echo "FAIL [$stmt]: gcc says [$got_gcc], the table [$want_gcc]"; fail=1; }
  [ "$got_ours" = "$want_ours" ] || { echo "FAIL [$stmt]: coriant gives [$got_ours], the table [$want_ours]"; fail=1; }
  if agree "${want_gcc//-/}" "${want_ours//-/}"; then
    [ -z "$why" ] || { echo "FAIL [$stmt]: agrees with gcc but the table says why it differs"; fail=1; }
  else
    [ -n "$why" ] || { echo "FAIL [$stmt]: differs from gcc and the table does not say why"; fail=1; }
  fi
  line=$((line + 1))
done <"$dir/fields"
awk -v f=$first -v l=$last '$1 < f || $1 > l' "$dir/coriant.lines" | sed 's/^/FAIL a message outside the table: /' |
  grep . && fail=1
[ -s "$dir/coriant.lines" ] || { echo "FAIL coriant gave no message"; sed 's/^/    /' "$dir/coriant.txt" | head; fail=1; }

# ---- 2. through the driver ----
quil18() { (cd "$dir" && "$bin/quil18" --chip=18F4620 "--outdir=$dir" "--objdir=$dir" "$@") >"$dir/out.txt" 2>&1; }
cat >"$dir/part.h" <<'EOF'
static void part(void)
{
  b;
}
EOF
cat >"$dir/w.c" <<'EOF'
int a, b, f(void);
#include "part.h"
int f(void) { return 1; }
void main(void) {
  part();
  a + b;
  f() + 1;
  a = 2;
}
EOF
quil18 --warn=-2 w.c || { echo "FAIL driver --warn=-2"; cat "$dir/out.txt"; fail=1; }
check_contains "driver --warn=-2" "$dir/out.txt" 'part.h: 3: (759) expression generates no code (warning)' \
  'w.c: 6: (759) expression generates no code (warning)' 'w.c: 7: (760) portion of expression has no effect (warning)'
check "driver --warn=-2: count" 3 "$(grep -cE '\((759|760)\)' "$dir/out.txt")"
quil18 --warn=-2 '--warnformat=%f:%l:%n:%s' w.c
check_contains "driver --warnformat" "$dir/out.txt" 'w.c:6:759:expression generates no code' \
  'w.c:7:760:portion of expression has no effect'
quil18 --warn=-1 w.c
check_contains "driver --warn=-1" "$dir/out.txt" 'w.c: 6: (759) expression generates no code (warning)'
check "driver --warn=-1: no 760" 0 "$(grep -c '(760)' "$dir/out.txt")"
quil18 w.c
check "driver default level: neither" 0 "$(grep -cE '\((759|760)\)' "$dir/out.txt")"
quil18 --warn=0 w.c
check "driver --warn=0: neither" 0 "$(grep -cE '\((759|760)\)' "$dir/out.txt")"

# ---- 3. code the program did not write ----
cat >"$dir/lib.c" <<'EOF'
#include <pic18.h>
#include <stdio.h>
#include <stdarg.h>
#include <assert.h>
#include <math.h>
#include <string.h>
#include <stdlib.h>
#include <ctype.h>
#include <stdint.h>
#include <stddef.h>
#include <limits.h>
#include <float.h>
#include <mvusb.h>
#define _XTAL_FREQ 4000000
volatile double d = 1.5;
char buf[40];
int n;
void putch(char c) { (void)c; }
int sum(int k, ...) { va_list ap; int s = 0; va_start(ap, k); while (k--) s += va_arg(ap, int); va_end(ap); return s; }
void main(void) {
  printf("%d %u %ld %x %s %c %5.2f %e %g %p\n", 42, 7u, 100000L, 255, "x", 'c', d, d, d, &n);
  sprintf(buf, "%-5d|%05u|%+d|%*d", 1, 2, 3, 6, 7);
  d = sqrt(d) + sin(d) + pow(d, d) + fmod(d, 2.0);
  n = sum(2, 1, 2) + atoi("12") + (int)strlen(buf);
  assert(n > 0);
  n = toupper(n) + isdigit(n) + toascii(n) + (int)sizeof(size_t) + INT_MAX / 2;
  EEPROM_WRITE(1, 2);
  n = EEPROM_READ(1);
  EEPROM_READ(2);
  NOP(); CLRWDT(); ei(); di();
  __delay_ms(10); __delay_us(100);
}
EOF
quil18 --warn=-9 lib.c || { echo "FAIL the library program"; cat "$dir/out.txt"; fail=1; }
grep -E '\((759|760)\)' "$dir/out.txt" | sed 's/^/FAIL the installation'"'"'s code: /' | grep . && fail=1
# Every module of the run-time library compiled as a program's own, as the library's build compiles it.
mkdir -p "$dir/rt"
n_rt=0
for c in "$QUIL18_SOURCE"/runtime/lib/*.c; do
  name=$(basename "$c" .c)
  (cd "$(dirname "$c")" && "$bin/premac" -D__QUIL18__ -D_MPC_ -D_PIC18 -S1,2,2,3,4,3,3 "-I$QUIL18_STAGE/include" \
    "$name.c" "$dir/rt/$name.pre") >/dev/null 2>&1 &&
    (cd "$dir/rt" && "$bin/parsel" -u -Gstrings,const -M -B -Y -r -J -QL,low_priority -QX,bank1 -QY,bank2 -QZ,bank3 \
      -QB,bdata -QCu,const -QFu,far -QN,near -QI,interrupt -QS,persistent "$name.pre" "$name.parsel") >/dev/null 2>&1 ||
    { echo "FAIL runtime/lib/$name.c does not parse"; fail=1; continue; }
  n_rt=$((n_rt + 1))
done
(cd "$dir/rt" && "$bin/coriant" -W-9 -A rt.as ./*.parsel) >"$dir/rt.txt" 2>&1
grep -E '\((759|760)\)' "$dir/rt.txt" | sed 's/^/FAIL the run-time library: /' | grep . && fail=1
[ $n_rt -gt 100 ] || { echo "FAIL only $n_rt library modules compiled"; fail=1; }
echo "$((last - first + 1)) statements, $n_rt library modules"
exit $fail
