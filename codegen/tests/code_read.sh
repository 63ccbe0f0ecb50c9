#!/usr/bin/env bash
# A function's address kept in a data pointer compiles (e2e F/fnaddr runs it),
# but a read through such a pointer would read data memory at the code
# address: each read stops with 712 at its own line, and the program builds
# once the reads are gone. Built by the driver as a user builds it.
source "$QUIL18_SOURCE/tests/testlib.sh"
export ASAN_OPTIONS=detect_leaks=0
q=$QUIL18_STAGE/bin/quil18
cd "$dir" || exit 1
cat >reads.c <<'C'
unsigned char x = 3, sel;
volatile unsigned char r;
void h(void) {}
void *keep(void *p) { return p; }
void main(void) {
  const unsigned char *q = (const unsigned char *)h;
  unsigned char *m = sel ? (unsigned char *)h : &x;
  void *k = keep((void *)h);
  r = q[1];
  *m = 4;
  r += *(const unsigned char *)k;
  r += k == (void *)h;
}
C
expect_status "reads" 1 "(712)" "$q" -Q --chip=18F4620 reads.c
for line in 9 10 11; do
  check_contains "reads: line $line" "$dir/err.txt" "reads.c: $line: (712) can't generate code for this expression"
done
if grep -q "reads.c: 12:" "$dir/err.txt"; then echo "FAIL reads: the comparison on line 12 was refused"; fail=1; fi
sed 's/^  r = q\[1\];$/  r = q != 0;/; s/^  \*m = 4;$/  r += m == \&x;/; s/^  r += \*(const.*/  r += k != 0;/' reads.c >kept.c
expect_status "kept" 0 "" "$q" -Q --chip=18F4620 kept.c
exit $fail
