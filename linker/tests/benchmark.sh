#!/usr/bin/env bash
# Speed: a link of 500 modules with 20,000 global functions (each calling the
# one before) is well under a second, and twice the modules take no more than
# about twice the time.
set -uo pipefail
bin=$QUIL18_STAGE/bin
make=$1
dir=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap "rm -rf $dir" EXIT
cd "$dir"
mkdir small large
"$make" 250 small && "$make" 500 large || { echo "FAIL: bench_objects"; exit 1; }
# link <folder> <n>: prints the best of three wall times in milliseconds.
link() {
  local best=999999
  for run in 1 2 3; do
    local t0=$(date +%s%N)
    "$bin/bindle" -ACODE=0-3FFFFh -ARAM=0-0FFFh -Ml.map -H+l.sym -Pbss=RAM $(seq -f "$1/m%g.obj" 0 $(($2 - 1))) \
      2>/dev/null || { echo "FAIL: link of $2 modules" >&2; return 1; }
    local t=$((($(date +%s%N) - t0) / 1000000))
    [ $t -lt $best ] && best=$t
  done
  echo $best
}
small=$(link small 250) || exit 1
large=$(link large 500) || exit 1
echo "250 modules: ${small} ms, 500 modules: ${large} ms"
fail=0
[ "$(grep -c '^f' l.sym)" -eq 20000 ] || { echo "FAIL: 20,000 functions in the symbol file"; fail=1; }
grep -q '^f499_39 ' l.sym || { echo "FAIL: last function missing"; fail=1; }
[ "$large" -lt 1000 ] || { echo "FAIL: 500 modules took ${large} ms"; fail=1; }
[ "$large" -le $((small * 5 / 2 + 50)) ] || { echo "FAIL: time grows faster than the input"; fail=1; }
exit $fail
