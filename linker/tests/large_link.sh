#!/usr/bin/env bash
# A large link: 500 modules, 20,000 global functions, each calling the
# function of the same number in the module before. Every function is in the
# symbol file, the functions of a module lie 4 bytes apart, and every call in
# the raw image reaches the address the symbol file gives its target.
# (Speed is measured by hand with bench/bench.sh, side by side with gplink.)
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
make=$1
cd "$dir"
mkdir m
"$make" 500 m || { echo "FAIL: bench_objects"; exit 1; }
objs=$(seq -f "m/m%g.obj" 0 499)
expect_status "link" 0 "no start record" "$bin/bindle" -ACODE=0-3FFFFh -ARAM=0-0FFFh -H+l.sym -Pbss=RAM -ol.obj $objs
expect_status "raw link" 0 "" "$bin/bindle" -ACODE=0-3FFFFh -ARAM=0-0FFFh -Pbss=RAM -C0 -ol.bin $objs
check "functions in the symbol file" 20000 "$(grep -c '^f[0-9]*_[0-9]* ' l.sym)"
check "RAM bytes in the symbol file" 500 "$(grep -c '^v[0-9]* [0-9A-F]* 0 RAM$' l.sym)"
# Each function's address from the symbol file; then each call's target from
# the image (call k: EC kk F0|k19..16 k15..8, in words).
od -An -v -tu1 -w4 l.bin >image.txt
bad=$(awk "$awk_hex"'
  NR == FNR { if ($1 ~ /^f[0-9]+_[0-9]+$/) addr[$1] = hex($2); next }
  { word[FNR - 1] = $0 }
  END {
    n = 0
    for (f in addr) {
      split(substr(f, 2), p, "_"); i = p[1]; k = p[2]
      base = addr["f" i "_0"]
      if (addr[f] != base + 4 * k) { print "spacing " f; n++ }
      if (i == 0) continue
      split(word[addr[f] / 4], b, " ")
      target = 2 * (b[1] + 256 * b[3] + 65536 * (b[4] - 240))
      if (b[2] != 236 || target != addr["f" (i - 1) "_" k]) { print "call in " f; n++ }
    }
    print n
  }' l.sym image.txt | tail -1)
check "calls and spacing" 0 "$bad"
exit $fail
