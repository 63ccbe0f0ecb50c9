#!/usr/bin/env bash
# Builds that share a folder. Eight programs, each with start-up work of its
# own (initialised and cleared arrays of different sizes; two also print with
# formats of their own, so each compiles the library's doprnt.c), are built at once
# by background quil18 runs in one folder, twice over; each hex equals the one
# a lone build of the program makes in a folder of its own, and no temporary
# is left. A file the user gave is never written over: a start-up source of
# the user's own named on the command line keeps its bytes (the kept start-up
# module is <output>.startup.as), and an output that would replace an input
# (the hex of p.c given as p.hex) stops the run with 398 before any pass.
source "$QUIL18_SOURCE/tests/testlib.sh"
Q=$QUIL18_STAGE/bin/quil18
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp ASAN_OPTIONS=detect_leaks=0
unset QUIL18_OPTIONS
mkdir -p "$TMPDIR" "$dir/shared"
cd "$dir/shared"
n=8
for i in $(seq 1 $n); do
  {
    # Every third program prints with a format of its own: each run compiles the library's doprnt.c.
    if [ $((i % 3)) = 0 ]; then
      printf '#include <stdio.h>\nchar text[16];\nvoid putch(char c) { (void)c; }\n'
      printf 'void show(void) { sprintf(text, "%s", %d); }\n' "$([ $i = 3 ] && echo '%5d' || echo '%#x')" "$i"
    else
      printf 'void show(void) { }\n'
    fi
    printf 'volatile unsigned char data%d[%d] = {' "$i" $((i * 9))
    for k in $(seq 1 $((i * 9))); do printf '%d,' $((k * i % 251)); done
    printf '};\nvolatile unsigned char zero%d[%d];\n' "$i" $((i * 40 + 3))
    printf 'void main(void) { zero%d[%d] = data%d[%d]; show(); }\n' "$i" $((i * 40)) "$i" $((i * 9 - 1))
  } >"p$i.c"
  mkdir "$dir/lone$i" && cp "p$i.c" "$dir/lone$i/"
  (cd "$dir/lone$i" && "$Q" -Q --chip=18F452 --output=intel "p$i.c") >"$dir/lone$i.txt" 2>&1
  check "lone build p$i" 0 $?
done
for round in 1 2; do
  pids=()
  for i in $(seq 1 $n); do
    "$Q" -Q --chip=18F452 --output=intel "p$i.c" >"$dir/together$i.txt" 2>&1 &
    pids+=($!)
  done
  for i in $(seq 1 $n); do
    wait "${pids[$((i - 1))]}"
    check "round $round: status of p$i" 0 $?
    cmp -s "p$i.hex" "$dir/lone$i/p$i.hex" || { echo "FAIL round $round: p$i.hex differs from its lone build"; fail=1; }
    cmp -s "p$i.startup.as" "$dir/lone$i/p$i.startup.as" ||
      { echo "FAIL round $round: p$i.startup.as differs from its lone build"; fail=1; }
  done
done
check "shared folder: the sources and outputs alone" \
  "$(for i in $(seq 1 $n); do printf 'p%d.c p%d.hex p%d.hxl p%d.lst p%d.startup.as p%d.sym ' $i $i $i $i $i $i; done)" \
  "$(ls | sort -V | tr '\n' ' ')"
check "no temporary left" "" "$(ls "$TMPDIR")"

# The user's own start-up source, linked with the program, keeps its bytes;
# the generated module is kept under the output's name.
cd "$dir/lone1"
printf '\t; my own start-up code\n\tpsect\tinit,class=CODE,delta=1,reloc=2\n' >startup.as
cp startup.as mine.as
"$Q" -Q --chip=18F452 --output=intel p1.c startup.as >/dev/null 2>&1
check "user's start-up source: status" 0 $?
cmp -s startup.as mine.as || { echo "FAIL the user's startup.as was written over"; fail=1; }
check_contains "the generated start-up module" p1.startup.as "; Auto-generated runtime startup code for final link stage." \
  "--output=intel p1.c startup.as"
expect_status "output over an input" 1 "p1.hex: (398) output file can't be also an input file" \
  "$Q" -Q --chip=18F452 --output=intel p1.c p1.hex
expect_status "object over an input" 1 "p1.obj: (398) output file can't be also an input file" \
  "$Q" -Q --chip=18F452 -C p1.c p1.obj
exit $fail
