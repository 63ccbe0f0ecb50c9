#!/usr/bin/env bash
# Code size and speed of the end-to-end kernels, beside SDCC's PIC18 port
# (not run by CI: SDCC is a peer to measure against, built by hand).
#
#   tests/e2e/bench/bench.sh [build/stage] [kernel.c ...]
#
# For every kernel: QUIL-18's code bytes and cycles (quil18 --chip=18F452),
# then SDCC's (/opt/sdcc-pic/bin/sdcc, or $SDCC), each run in gpsim to _done
# and checked against the kernel built for the host. Code bytes are the
# kernel's own functions and the run-time routines they pull in, without the
# start-up code; cycles count from _main to _done. A column is "-" when that
# compiler is missing or cannot build the kernel, "BAD" when its results
# differ from the host's.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
e2e=$(dirname "$here")
stage=${1:-$(cd "$e2e/../.." && pwd)/build/stage}
shift || true
kernels=("$@")
[ ${#kernels[@]} -eq 0 ] && kernels=("$e2e"/a/*.c)
sdcc=${SDCC:-/opt/sdcc-pic/bin/sdcc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ours <kernel.c> <out folder>: prints "bytes cycles" or nothing.
ours() {
  local c=$1 out=$2 n
  n=$(basename "$c" .c)
  [ -x "$stage/bin/quil18" ] || return
  (cd "$out" && "$stage/bin/quil18" --chip=18F452 -I"$e2e" -O"$n" "$c" >build.log 2>&1) || return
  # The map's class table: CODE class psects other than the start-up ones.
  bytes=$(awk '$1 == "CLASS" { cls = $2; next } cls == "CODE" && NF >= 5 && $2 !~ /^(reset_vec|init|end_init|powerup)$/ {
            n += ("0x" $5) + 0 } END { print n + 0 }' "$out/$n.map" 2>/dev/null)
  run "$out/$n.hex" "$out/$n.sym" "$out" "$bytes"
}

# sdcc <kernel.c> <out folder>: prints "bytes cycles" or nothing.
sdcc_build() {
  local c=$1 out=$2 n
  n=$(basename "$c" .c)
  [ -x "$sdcc" ] || return
  (cd "$out" && "$sdcc" -mpic16 -p18f452 --no-warn-non-free --use-non-free -Wl-m -I"$e2e" "$c" >build.log 2>&1) || return
  awk '$3 ~ /program|data/ && $4 == "extern" { a = $2; sub(/^0x0*/, "", a); if (a == "") a = 0; print $1, a }' \
    "$out/$n.map" | sort -u >"$out/$n.sym"
  bytes=$(awk '$2 == "code" && $1 !~ /^S_crt0/ { s = $5; sub(/^0x/, "", s); v = 0
                 for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
                 n += v } END { print n + 0 }' "$out/$n.map")
  E2E_LAX_RAM=1 run "$out/$n.hex" "$out/$n.sym" "$out" "$bytes"
}

run() {
  local hex=$1 sym=$2 out=$3 bytes=$4
  "$e2e/gpsim_run.sh" "$hex" "$sym" >"$out/run.txt" 2>/dev/null || { echo "BAD BAD"; return; }
  if ! diff -q <(grep -v cycles "$out/run.txt") "$work/host.txt" >/dev/null; then echo "BAD BAD"; return; fi
  echo "$bytes $(awk '$1 == "main_cycles" { print $2 }' "$out/run.txt")"
}

printf '%-12s %10s %10s %10s %10s %8s %8s\n' kernel "ours B" "ours cyc" "sdcc B" "sdcc cyc" "B ratio" "cyc ratio"
for c in "${kernels[@]}"; do
  n=$(basename "$c" .c)
  gcc -DQUIL18_HOST -I"$e2e" -o "$work/host" "$c" && "$work/host" >"$work/host.txt" || continue
  mkdir -p "$work/ours/$n" "$work/sdcc/$n"
  read -r ob oc <<<"$(ours "$c" "$work/ours/$n")"
  read -r sb sc <<<"$(sdcc_build "$c" "$work/sdcc/$n")"
  ratio() { case "$1$2" in *BAD*|"") echo "-" ;; *) awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }' ;; esac; }
  printf '%-12s %10s %10s %10s %10s %8s %8s\n' "$n" "${ob:--}" "${oc:--}" "${sb:--}" "${sc:--}" \
    "$( [ -n "${ob:-}" ] && [ -n "${sb:-}" ] && ratio "$ob" "$sb" || echo -)" \
    "$( [ -n "${oc:-}" ] && [ -n "${sc:-}" ] && ratio "$oc" "$sc" || echo -)"
done
