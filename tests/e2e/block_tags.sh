#!/usr/bin/env bash
# A p-code library module of 30 functions, each with a local `e` (a byte in
# odd functions, a word in even ones) and after it a local of an unnamed
# structure type, is built into a library with shelvan and linked by the
# driver into a kernel that calls every function. Even functions (but every
# eighth) call the one two below while their own `e` is live, so a local
# taken for another function's gives a wrong sum, and a byte `e` taken for a
# word one gives error 1098. The 30 tags' numbers pass several whose names
# share a bucket of the code generator's name table with `_e`. The results
# are compared in gpsim with the same C built by the host's gcc.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
n=30
{
  echo '#include "e2e.h"'
  echo 'enum { TAGS_START };'
  for k in $(seq 1 $n); do
    if [ $((k % 2)) = 1 ]; then t=u8; else t=u16; fi
    call=0
    [ "$k" -gt 2 ] && [ $((k % 8)) != 0 ] && call="f$((k - 2))((u8)(x + 1))"
    echo "u16 f$k(u8 x) { $t e; struct { u8 b[$((k % 5 + 1))]; u8 c; } p; u16 r;"
    echo "  e = ($t)(x * $k + 7); p.c = (u8)(e + 1); p.b[0] = $k; r = $call;"
    echo "  return U16(e + r + p.c + p.b[0]); }"
  done
} >"$dir/blocklib.c"
{
  echo '#include "e2e.h"'
  for k in $(seq 1 $n); do echo "extern u16 f$k(u8);"; done
  echo 'void main(void) {'
  for k in $(seq 1 $n); do echo "  CHECK16(f$k($((k * 5))));"; done
  echo '  done();'
  echo '}'
} >"$dir/tagmain.c"
printf '#include "blocklib.c"\n#include "tagmain.c"\n' >"$dir/taghost.c"
e2e_parse "$dir/blocklib.c" "$dir/blocklib.parsel" || { echo "FAIL blocklib: parse"; exit 1; }
rm -f "$dir/blocks.lpp"
(cd "$dir" && "$bin/shelvan" r blocks.lpp blocklib.parsel) || { echo "FAIL shelvan"; exit 1; }
e2e_quil18 tagmain "$dir/tagmain.c" "$e2e_src/target_support.c" "$dir/blocks.lpp" ||
  { echo "FAIL tagmain: quil18"; exit 1; }
got=$(e2e_run tagmain $((2 * n))) || { echo "FAIL tagmain: run"; echo "$got"; exit 1; }
want=$(e2e_host "$dir/taghost.c" $((2 * n))) || { echo "FAIL tagmain: host build"; exit 1; }
check "locals beside unnamed structure tags" "$want" "$got"
exit $fail
