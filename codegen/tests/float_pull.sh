#!/usr/bin/env bash
# The float routines are read from the run-time library only for a program
# with a float value in its code or data. Each program below has a float in
# one place only (a member reached through pointers, an element of an array
# of records, a union, a pointer member, a conversion, a constant folded to
# an integer, initialised data, printf's "%f", a parameter of a function
# nothing calls); each must link (the linker refuses an undefined routine)
# with both widths of double, and the linker's symbol file must hold the
# conversion routine where the code converts a float (___awtof: to either
# width of double). A program without a
# float links no float routine.
source "$QUIL18_SOURCE/tests/testlib.sh"
drv=$QUIL18_STAGE/bin/quil18
d=$dir
# case <name> <routine the symbol file must hold, or -> <program text>
case_() { printf '%s\n' "$3" >"$d/$1.c"; want[$1]=$2; names+=("$1"); }
declare -A want; names=()
case_ member ___fttol 'struct s { int a; float f; }; extern struct s *ps; volatile int r; void main(void) { r = (int)ps->f; }'
case_ nested ___fttol 'struct in { char c; float f; }; struct s { int a; struct in i[2]; }; extern struct s *ps; volatile int r; volatile char j;
void main(void) { r = (int)ps->i[j].f; }'
case_ unionel ___fttol 'union u { long l; float f; }; extern union u uu[3]; volatile char j; volatile long r; void main(void) { r = (long)uu[j].f; }'
case_ ptrmember ___fttol 'struct s { int a; float *pf; }; extern struct s *ps; volatile int r; void main(void) { r = (int)*ps->pf; }'
case_ convert ___fttol 'volatile int v = 1234; volatile long r; void main(void) { r = (long)((float)v * 3); }'
case_ folded - 'volatile int r; void main(void) { r = (int)(2.5 * 4.0 + 0.75); }'
case_ data - 'const float k = 1.5; float h = -2.25; volatile unsigned char r; void main(void) { r = ((const unsigned char*)&k)[1] + ((unsigned char*)&h)[2]; }'
case_ printf ___awtof '#include <stdio.h>
char buf[20]; volatile int v = 3; void main(void) { sprintf(buf, "%f", (double)v); }'
case_ uncalled - 'volatile unsigned char r; void never_called(float x) { r = (unsigned char)x; } void main(void) { r = 1; }'
case_ nofloat none 'struct s { int a; struct s *n; }; extern struct s *ps; volatile int r; void main(void) { r = ps->n->a * r / 7; }'
printf '%s\n' 'struct s { int a; float f; }; struct s *ps;' >"$d/member_defs.c"
printf '%s\n' 'struct in { char c; float f; }; struct s { int a; struct in i[2]; }; struct s *ps;' >"$d/nested_defs.c"
printf '%s\n' 'union u { long l; float f; }; union u uu[3];' >"$d/unionel_defs.c"
printf '%s\n' 'struct s { int a; float *pf; }; struct s *ps;' >"$d/ptrmember_defs.c"
printf '%s\n' 'struct s { int a; struct s *n; }; struct s *ps;' >"$d/nofloat_defs.c"
for dbl in 24 32; do
  for n in "${names[@]}"; do
    w=$d/$n-$dbl; mkdir -p "$w"
    files=("$d/$n.c"); [ -e "$d/${n}_defs.c" ] && files+=("$d/${n}_defs.c")
    (cd "$w" && "$drv" --chip=18F452 --double=$dbl -O"$w/prog.hex" "${files[@]}" >"$w/out" 2>&1); rc=$?
    check "$n, double $dbl: builds" "0" "$rc"
    [ "$rc" = 0 ] || cat "$w/out"
    sym=$(ls "$w"/*.sym 2>/dev/null | head -n 1)
    [ -n "$sym" ] || { echo "FAIL $n, double $dbl: no symbol file"; fail=1; continue; }
    case ${want[$n]} in
      -) ;;
      none) check "$n, double $dbl: no float routine" "" "$(grep -o '___f[tl][a-z]*' "$sym" | sort -u)" ;;
      *) check "$n, double $dbl: ${want[$n]} linked" yes "$(grep -q "${want[$n]}" "$sym" && echo yes || echo no)" ;;
    esac
  done
done
exit $fail
