#!/usr/bin/env bash
# The math.h functions on the target: target/math.c built by one quil18 call
# for the 18F4620 (the whole library does not fit the 18F452's 32 KiB), with
# 32-bit doubles (`math.sh 32`) or the 24-bit format (`math.sh 24`), run in
# gpsim to done(); every result must lie within one unit in the last place of
# the host's float function of the same arguments (sinf, ...), in the 24-bit
# format that result rounded to nearest even to 24 bits. NaN matches any
# NaN; -0 and +0 are one value (the library gives +0 for every zero).
#   math.sh <32|24> <group>
# The group (1 to 5) chooses the functions of target/math.c one program runs.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
bits=${1:?32 or 24} group=${2:?1 to 5}
kernel=$QUIL18_SOURCE/runtime/tests/target/math.c
case $bits in
  32) width=4 opts=(--double=32) host_defs=(-DE2E_DOUBLE4=1) ;;
  24) width=3 opts=() host_defs=() ;;
  *) echo "FAIL: format $bits is neither 32 nor 24"; exit 1 ;;
esac
E2E_CHIP=18F4620
gcc -std=c99 -O0 -w "${host_defs[@]}" "-DGROUP=$group" -o "$dir/host" "$kernel" -lm && "$dir/host" >"$dir/want.txt" ||
  { echo "FAIL math$bits: host build"; exit 1; }
e2e_quil18 math "${opts[@]}" "-DGROUP=$group" "$kernel" || { echo "FAIL math$bits: quil18"; exit 1; }
count=$(($(wc -l <"$dir/want.txt") * width))
E2E_CYCLES=200000000 e2e_run math "$count" _out >"$dir/got.txt" ||
  { echo "FAIL math$bits: run"; cat "$dir/got.txt"; exit 1; }

# Each result as an integer whose order is that of the values (sign and
# magnitude to a signed number), so that the distance is the count of units
# in the last place between them.
awk -v w="$width" '
  function hexval(s,   v, i) {
    v = 0
    for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
  }
  function is_nan(v,   mag) {
    mag = v % top
    return int(mag / unit) == 255 && mag % unit != 0
  }
  function key(v) { return v >= top ? -(v - top) : v }
  BEGIN { top = 2 ^ (8 * w - 1); unit = 2 ^ (8 * w - 9) }
  NR == FNR { want[NR] = hexval(substr($1, 1, 2 * w)); line[NR] = $0; n = NR; next }
  {
    k = int((FNR - 1) / w) + 1
    if ($1 == "missing") { bad = 1; next }
    got[k] += $1 * 256 ^ ((FNR - 1) % w)
  }
  END {
    if (bad) { print "FAIL: results missing in the dump"; exit 1 }
    fails = 0; exact = 0
    for (k = 1; k <= n; k++) {
      g = got[k]; h = want[k]
      if (is_nan(g) || is_nan(h)) {
        ok = is_nan(g) && is_nan(h); d = 0
      } else {
        d = key(g) - key(h); if (d < 0) d = -d
        ok = d <= 1
      }
      if (d == 0 && ok) exact++
      if (!ok) {
        fails++
        printf "FAIL %s: got %0" (2 * w) "x, %d units from the host\n", line[k], g, d
      }
    }
    printf "%d results, %d equal to the host, %d within one unit, %d beyond\n", n, exact, n - exact - fails, fails
    exit fails > 0
  }' "$dir/want.txt" "$dir/got.txt" || fail=1
exit $fail
