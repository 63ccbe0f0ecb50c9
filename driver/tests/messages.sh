#!/usr/bin/env bash
# What a build's messages show the user: numbers for every text the driver
# prints (no "(0)"), no position that is not the user's (a missing library is
# not "in" the last module read), and the names the user wrote: "f", not the
# assembler's "_f"; the two functions that want one interrupt vector, not
# "int_func"; no call-graph record names; a recursion printed as the whole
# cycle ("f -> g -> f").
source "$QUIL18_SOURCE/tests/testlib.sh"
Q=$QUIL18_STAGE/bin/quil18
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp ASAN_OPTIONS=detect_leaks=0
unset QUIL18_OPTIONS
mkdir -p "$TMPDIR" "$dir/w/a" "$dir/w/b"
cd "$dir/w"
printf 'void main(void) { }\n' >a/x.c
printf 'int y;\n' >b/x.c
printf '#include <stdio.h>\nchar buf[8];\nvoid main(void) { sprintf(buf, "%%d", 1); }\n' >p.c
printf 'int g(int);\nint f(int x) { return x ? g(x - 1) : 0; }\nint g(int x) { return f(x) + 1; }\n\
void main(void) { volatile int r; r = f(3); }\n' >rec.c
printf 'volatile unsigned char a;\nvoid interrupt isr1(void) { a = 1; }\nvoid interrupt isr2(void) { a = 2; }\n\
void main(void) { a = 0; }\n' >two.c
printf 'int foo(int);\nvoid main(void) { volatile int r; r = foo(2); }\n' >und.c

# keep: the messages of the last run join those every run showed.
keep() { cat "$dir/err.txt" >>"$dir/all.txt"; }
# no_position <name>: no line of the messages begins with a file name and a line.
no_position() {
  if grep -E '^[^ (][^:]*: [0-9]+: ' "$dir/err.txt"; then echo "FAIL $1: a message with a position"; fail=1; fi
}

expect_status "duplicate base name" 1 '(1682) source file with duplicate base name encountered: "b/x.c" and "a/x.c"' \
  "$Q" --chip=18F452 a/x.c b/x.c
keep
expect_status "sub-option text ignored" 0 '(1683) init sub-options ("foo") ignored (warning)' \
  "$Q" -Q --chip=18F452 --runtime=init:foo a/x.c
keep
expect_status "no peripheral library" 1 '(1684) no peripheral library is installed for the 18F452 (--runtime=plib)' \
  "$Q" -Q --chip=18F452 --runtime=+plib p.c
no_position "no peripheral library"
keep
# The code generator told of a library that is not there names no module's line.
"$Q" -Q --chip=18F452 --pass1 p.c >/dev/null 2>&1
expect_status "missing library" 1 '(140) can'"'"'t open library file "missing.lpp"' \
  "$QUIL18_STAGE/bin/coriant" -PPIC18F452,1,0x7FFF,0,31,0 -PCOMRAM=0-07Fh -Aout.as p.parsel missing.lpp
no_position "missing library"
keep

expect_status "recursion" 1 '(471) recursive function calls: f -> g -> f' "$Q" -Q --chip=18F452 rec.c
check_contains "recursion: the code generator's warnings" "$dir/err.txt" \
  'rec.c: 2: (1089) recursive function call to "f" (warning)' 'rec.c: 3: (1089) recursive function call to "g" (warning)'
keep
expect_status "two high-priority handlers" 1 'two.c: 3: (1685) interrupt function "isr2": "isr1" already has that priority'"'"'s vector' \
  "$Q" -Q --chip=18F452 two.c
keep
expect_status "undefined function" 1 '(499) undefined symbol:' "$Q" -Q --chip=18F452 und.c
keep
for text in '(0)' int_func FNSIZE FNCALL '"_'; do
  if grep -F -e "$text" "$dir/all.txt"; then echo "FAIL a message shows '$text'"; fail=1; fi
done
if grep -E -e '-> *$' "$dir/all.txt"; then echo "FAIL a cycle ends with an arrow"; fail=1; fi
exit $fail
