#!/usr/bin/env bash
# Speed of asteron against gpasm on one large generated source (absolute
# code, forms both assemblers read alike): writes gen/a.asm (asteron) and
# gen/g.asm (gpasm, with its processor and radix lines), checks that both
# give the same image, then times both with the timer given as $TIMER
# (a command that runs "A" against "B", e.g. one that takes --vs 'B' -- A),
# or with /usr/bin/time when none is given.
#   bench.sh <asteron> [lines]
set -euo pipefail
asteron=${1:?usage: bench.sh <asteron> [lines]}
lines=${2:-120000}
here=$(cd "$(dirname "$0")" && pwd)
gen=$here/gen
mkdir -p "$gen"

body() {
  awk -v lines="$lines" 'BEGIN {
    print "\torg 0x0"
    print "counter equ 0x20"
    print "limit equ 0x21"
    blocks = int(lines / 12)
    for (i = 0; i < blocks; i++) {
      printf "l%d:\t\t\t\t; block %d\n", i, i
      printf "; the body of block %d: a load, a test and two jumps\n", i
      printf "k%d equ %d + limit\n", i, i % 200
      printf "\tmovlw low (k%d * 3)\n", i
      printf "\tmovwf counter,0\n"
      printf "\taddwf limit,f,0\n"
      printf "\tbtfsc 0xFD8,2,0\n"
      printf "\tbra l%d\n", i
      printf "\tcall l%d,0\n", (i + 3) % blocks
      printf "\n"
      printf "\tdecf counter,w,0\t\t; count down\n"
      printf "\tbnz l%d\n", i
    }
    print "\tend"
  }'
}
{ echo "	processor 18F8722"; body; } >"$gen/a.asm"
{ echo "	list p=18f8722"; echo "	radix dec"; body; } >"$gen/g.asm"
wc -l "$gen/a.asm"

# Same image first.
gpasm -q -a inhx32 -o "$gen/g.hex" "$gen/g.asm" >/dev/null 2>&1 || true
"$asteron" --hex="$gen/a.hex" -o"$gen/a.obj" "$gen/a.asm"
srec_cmp "$gen/g.hex" -intel "$gen/a.hex" -intel && echo "images equal"

# Then the times: asteron writes its object, gpasm its hex, listing and cod.
A="$asteron -o$gen/a.obj $gen/a.asm"
B="gpasm -q -a inhx32 -o $gen/g.hex $gen/g.asm"
if [ -n "${TIMER:-}" ]; then
  $TIMER --vs "$B" -- $A
else
  /usr/bin/time -f "asteron %e s %M KB" $A
  /usr/bin/time -f "gpasm   %e s %M KB" $B >/dev/null 2>&1 || true
fi
