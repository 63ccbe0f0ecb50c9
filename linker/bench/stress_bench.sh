#!/usr/bin/env bash
# Speed of the links of the stress test (tests/stress.sh), run by hand: each
# input at half and at full size, best of three, so that growth with the
# square of the input shows as a fourfold time.
#   stress_bench.sh <build folder> [scale]   (e.g. stress_bench.sh build-link4 1)
set -euo pipefail
build=$(cd "${1:?usage: stress_bench.sh <build folder> [scale]}" && pwd)
scale=${2:-1}
bindle=${BINDLE:-$build/stage/bin/bindle}   # BINDLE=<program> times another build
make=$build/tests/stress_objects
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

best() {
  local b=999999
  for run in 1 2 3; do
    local t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    local t=$((($(date +%s%N) - t0) / 1000000))
    [ $t -lt $b ] && b=$t
  done
  echo $b
}

for mode in locals merge classes indirect with segments; do
  case $mode in
    locals) n=$((50000 * scale)) ;; merge) n=$((5000 * scale)) ;; classes) n=$((2000 * scale)) ;;
    indirect) n=$((20000 * scale)) ;; with) n=4000 ;; segments) n=$((15000 * scale)) ;;
  esac
  line="$mode:"
  for m in $((n / 2)) $n; do
    rm -rf d && mkdir d && "$make" $mode $m d
    case $mode in
      locals) t=$(best "$bindle" -ACODE=0-3FFFFh -H+d/l.sym -od/l.obj d/loc.obj) ;;
      merge) t=$(best "$bindle" -H+d/l.sym -od/l.obj $(seq -f "d/m%g.obj" 0 $((m - 1)))) ;;
      classes) t=$(best "$bindle" -Md/l.map -Nc -od/l.obj d/cls.obj) ;;
      indirect) t=$(best "$bindle" -H+d/l.sym -od/l.obj d/chain.obj) ;;
      with) t=$(best "$bindle" -ACODE=0-3FFFFh -H+d/l.sym -od/l.obj d/with.obj) ;;
      segments) t=$(best "$bindle" -ACODE=0-3FFFFh -H+d/l.sym -od/l.obj d/gaps.obj) ;;
    esac
    line="$line n=$m ${t} ms;"
  done
  echo "$line"
done
