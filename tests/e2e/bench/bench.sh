#!/usr/bin/env bash
# Code size and speed of the end-to-end kernels, beside SDCC's PIC18 port
# (not run by CI: SDCC is a peer to measure against, built by hand with the
# project's shared sdcc-pic16 tools).
#
#   tests/e2e/bench/bench.sh [build/stage] [kernel.c ...]
#
# For every kernel (default: tests/e2e/A/*.c): QUIL-18's code bytes and
# cycles, built as the end-to-end tests build it (toolchain.sh), then SDCC's
# (/opt/sdcc-pic/bin/sdcc, or $SDCC); each runs in gpsim to _done and its
# result bytes must equal the host build's. Code bytes are the program's
# functions and the run-time routines they pull in, without start-up code;
# cycles count from _main to _done. A column is "-" when that compiler is
# missing or cannot build the kernel, "BAD" when its results differ from the
# host's. Ratios are QUIL-18's figure over SDCC's. With E2E_IEEE_DBL=1 both
# build with 32-bit doubles (the float kernels of G/ then work in binary32,
# SDCC's float format).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
e2e=$(dirname "$here")
export QUIL18_STAGE=${1:-$(cd "$e2e/../.." && pwd)/build/stage}
export QUIL18_SOURCE=$(cd "$e2e/../.." && pwd)
shift || true
kernels=("$@")
[ ${#kernels[@]} -eq 0 ] && kernels=("$e2e"/A/*.c)
sdcc=${SDCC:-/opt/sdcc-pic/bin/sdcc}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
source "$e2e/toolchain.sh"

# hexsum: the sum of the hexadecimal numbers read one per line.
hexsum() {
  awk '{ s = tolower($1); sub(/^0x/, "", s); v = 0
         for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
         n += v } END { print n + 0 }'
}

# ours <kernel.c>: prints "bytes cycles", "BAD BAD" or nothing.
ours() {
  local n
  n=$(basename "$1" .c)
  e2e_parse "$1" "$dir/$n.parsel" 2>/dev/null || return
  e2e_parse "$e2e/target_support.c" "$dir/target_support.parsel" 2>/dev/null || return
  e2e_coriant "$dir/$n.as" "$dir/$n.parsel" "$dir/target_support.parsel" "$QUIL18_STAGE/lib/c.lpp" >/dev/null 2>&1 ||
    return
  e2e_link "$n" "$dir/$n.as" >/dev/null 2>&1 || return
  # The map's CODE class lines, less the start-up module's psects.
  # A row is "psect link load length space", or the same after a module name.
  bytes=$(awk '$1 == "CLASS" { cls = $2; next }
               cls == "CODE" && NF >= 5 { name = NF == 5 ? $1 : $2; len = NF == 5 ? $4 : $5
                 if (name !~ /^(reset_vec|init|end_init|powerup|idata)$/) print len }' \
    "$dir/$n.map" | hexsum)
  run "$dir/$n.hex" "$dir/$n.sym" "$bytes" ""
}

# sdcc_build <kernel.c>: prints "bytes cycles", "BAD BAD" or nothing.
sdcc_build() {
  local n out
  n=$(basename "$1" .c) out=$dir/sdcc
  [ -x "$sdcc" ] || return
  mkdir -p "$out"
  (cd "$out" && "$sdcc" -mpic16 -p18f452 --no-warn-non-free --use-non-free -DE2E_TARGET "${e2e_defs[@]}" -I"$e2e" -c "$1" &&
     "$sdcc" -mpic16 -p18f452 --no-warn-non-free --use-non-free -DE2E_TARGET -I"$e2e" -c "$e2e/target_support.c" &&
     "$sdcc" -mpic16 -p18f452 --no-warn-non-free --use-non-free -Wl-m -o "$n.hex" "$n.o" target_support.o) \
    >"$out/build.log" 2>&1 || return
  awk '$3 ~ /program|data/ && $4 == "extern" { a = $2; sub(/^0x0*/, "", a); if (a == "") a = 0; print $1, a }' \
    "$out/$n.map" | sort -u >"$out/$n.sym"
  bytes=$(awk '$2 == "code" && $1 !~ /^S_crt0/ { print $5 }' "$out/$n.map" | hexsum)
  run "$out/$n.hex" "$out/$n.sym" "$bytes" 1
}

# run <hex> <sym> <bytes> <lax>: runs the program and checks its results.
run() {
  E2E_LAX_RAM=$4 "$here/gpsim_run.sh" "$1" "$2" >"$dir/run.txt" 2>/dev/null || { echo "BAD BAD"; return; }
  if ! diff -q <(grep -v cycles "$dir/run.txt") <(head -n "$(grep -vc cycles "$dir/run.txt")" "$dir/host.txt") >/dev/null ||
     [ "$(grep -vc cycles "$dir/run.txt")" -ne "$(wc -l <"$dir/host.txt")" ]; then
    echo "BAD BAD"; return
  fi
  echo "$3 $(awk '$1 == "main_cycles" { print $2 }' "$dir/run.txt")"
}

ratio() {
  case "$1 $2" in
    *BAD*|*-*) echo "-" ;;
    *) awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }' ;;
  esac
}

printf '%-12s %9s %9s %9s %9s %7s %7s\n' kernel "ours B" "ours cyc" "sdcc B" "sdcc cyc" "B" "cyc"
for c in "${kernels[@]}"; do
  n=$(basename "$c" .c)
  # The host build prints every result byte: n_results of them.
  sed 's/  kernel_main();/  kernel_main(); n = n_results;/' "$e2e/host_main.c" >"$dir/host_main.c"
  gcc -std=c99 -I"$e2e" "${e2e_defs[@]}" -o "$dir/host" "$c" "$dir/host_main.c" -lm && "$dir/host" 0 >"$dir/host.txt" ||
    continue
  read -r ob oc <<<"$(ours "$c")"
  read -r sb sc <<<"$(sdcc_build "$c")"
  printf '%-12s %9s %9s %9s %9s %7s %7s\n' "$n" "${ob:--}" "${oc:--}" "${sb:--}" "${sc:--}" \
    "$(ratio "${ob:--}" "${sb:--}")" "$(ratio "${oc:--}" "${sc:--}")"
done
