#!/usr/bin/env bash
# The printf road through the real passes: `quil18 --chip=18F452` compiles the
# installed doprnt.c only for a program that calls the printf family, with a
# macro for each feature its formats use and none for the others; a program
# without printf (puts alone included) compiles no doprnt.c, gives the code
# generator no doprnt module and links no _doprnt.
source "$QUIL18_SOURCE/tests/testlib.sh"
export ASAN_OPTIONS=detect_leaks=0
bin=$QUIL18_STAGE/bin
cd "$dir"
# build <name> <program text>: the program built by quil18, the passes'
# command lines in <name>.v; its exit status is the driver's.
build() {
  mkdir -p "$dir/$1"
  printf '%s\n' "$2" >"$dir/$1/$1.c"
  (cd "$dir/$1" && "$bin/quil18" -V --chip=18F452 --output=intel "$1.c") >"$dir/$1.v" 2>&1
}
# The doprnt.c command lines and files of one build.
doprnt_runs() { grep -c 'doprnt' "$dir/$1.v"; }

build plain 'volatile unsigned char r; void main(void) { r = 1; }'
check "plain: built" 0 $?
build puts_only '#include <stdio.h>
void putch(char c) { (void)c; }
char text[] = "x";
void main(void) { puts(text); }'
check "puts_only: built" 0 $?
for p in plain puts_only; do
  check "$p: doprnt.c not compiled" 0 "$(doprnt_runs $p)"
  check "$p: no doprnt module" "" "$(ls "$dir/$p" | grep doprnt)"
  [ -s "$dir/$p/$p.hex" ] || { echo "FAIL $p: no hex file"; fail=1; }
  if grep -q '_doprnt' "$dir/$p/$p.sym" 2>/dev/null; then echo "FAIL $p: _doprnt linked"; fail=1; fi
done

# sprintf with %d alone: doprnt.c is compiled with TEN (and the driver's
# CUSTOM_PRINTF), not with the float, string or hexadecimal features, and
# handed to the code generator with the program. The program has no putch:
# the library's own takes its place, and the program links.
build decimal '#include <stdio.h>
char buf[8];
void main(void) { sprintf(buf, "%d", 42); }'
check "decimal: built without a putch of its own" 0 $?
[ -s "$dir/decimal/decimal.hex" ] || { echo "FAIL decimal: no hex file"; fail=1; }
line=$(grep 'premac.*doprnt\.c' "$dir/decimal.v")
check_contains "decimal: doprnt.c preprocessed" "$dir/decimal.v" "doprnt.c"
for m in -DTEN -DCUSTOM_PRINTF; do
  case " $line " in *" $m "*) ;; *) echo "FAIL decimal: $m missing from: $line"; fail=1 ;; esac
done
for m in -DFFMT -DEFMT -DGFMT -DSTRING -DHEXLOWCASE -DLONG -DWIDTH; do
  case " $line " in *" $m "*) echo "FAIL decimal: $m given"; fail=1 ;; esac
done
grep -q 'coriant .*doprnt\.parsel' "$dir/decimal.v" || { echo "FAIL decimal: doprnt module not given to coriant"; fail=1; }
exit $fail
