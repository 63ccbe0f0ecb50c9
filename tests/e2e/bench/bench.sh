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
# host's (SDCC's floats may lie a few ulp away: same below; the last column
# tells how close they came). Ratios are QUIL-18's figure over SDCC's. With
# E2E_IEEE_DBL=1 both build with 32-bit doubles (the float kernels of G/ then
# work in binary32, SDCC's float format). KEEP=1 keeps the work folder.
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
trap '[ -n "${KEEP:-}" ] || rm -rf "$dir"' EXIT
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

# same <run.txt> <lax>: whether the target's result bytes are the host's;
# prints "=" when every byte is, "BAD" when not. The host marks where a real
# begins with its width (3 or 4 bytes: G/freal.h), and a byte that depends on
# IEEE special values (infinities, NaN, signed zeros) with 1. With lax set
# (the peer, whose float library is not bit-exact IEEE) a real counts as
# right when it lies within $R_ULP (default 4) units in the last place of
# the format of the host's (the bytes read as sign and magnitude, so +0 and
# -0 are alike), and a real the host gives as an infinity, a NaN or a
# subnormal, or a marked byte, may differ (the peer's library has no such
# values, or flushes them to zero); it then prints "~N" (the largest
# distance in ulp) and "sN" (how many such results differ). Every other byte,
# an integer converted from a float too, must be equal.
same() {
  awk -v lax="$2" -v ulp="${R_ULP:-4}" '
    function val(arr, i, w,   k, v) { v = 0; for (k = w - 1; k >= 0; k--) v = v * 256 + arr[i + k]; return v }
    function bad() { print "BAD"; failed = 1; exit 1 }
    BEGIN { n = 0; m = 0; far = 0; special = 0 }
    FNR == NR { hv[n] = $1; hw[n] = NF > 1 ? $2 : 0; n++; next }
    /cycles/ { next }
    { tv[m++] = $1 }
    END {
      if (failed) exit 1
      if (m != n) bad()
      for (i = 0; i < n; i++) {
        w = hw[i]
        if (lax != "" && w == 1) { if (tv[i] != hv[i]) special++; continue }
        if (lax == "" || w < 3 || i + w > n) { if (tv[i] != hv[i]) bad(); continue }
        a = val(tv, i, w); b = val(hv, i, w); i += w - 1
        if (a == b) continue
        top = 2 ^ (8 * w - 1); unit = 2 ^ (8 * w - 9)
        eb = int((b % top) / unit)
        if (eb == 255 || (eb == 0 && b % top != 0)) { special++; continue }
        if (int((a % top) / unit) == 255) bad()
        d = (a >= top ? -(a - top) : a) - (b >= top ? -(b - top) : b)
        if (d < 0) d = -d
        if (d > ulp) bad()
        if (d > far) far = d
      }
      note = far ? "~" far : "="
      if (special) note = note " s" special
      print note
    }' "$dir/host.txt" "$1"
}

# run <hex> <sym> <bytes> <lax>: runs the program and checks its results;
# prints "bytes cycles note" or "BAD BAD".
run() {
  local note
  E2E_LAX_RAM=$4 "$here/gpsim_run.sh" "$1" "$2" >"$dir/run.txt" 2>/dev/null || { echo "BAD BAD"; return; }
  note=$(same "$dir/run.txt" "$4") || { echo "BAD BAD"; return; }
  echo "$3 $(awk '$1 == "main_cycles" { print $2 }' "$dir/run.txt") $note"
}

ratio() {
  case "$1 $2" in
    *BAD*|*-*) echo "-" ;;
    *) awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }' ;;
  esac
}

printf '%-12s %9s %9s %9s %9s %7s %7s  %s\n' kernel "ours B" "ours cyc" "sdcc B" "sdcc cyc" "B" "cyc" "sdcc results"
for c in "${kernels[@]}"; do
  n=$(basename "$c" .c)
  # The host build prints every result byte: n_results of them.
  sed 's/  kernel_main();/  kernel_main(); n = n_results;/' "$e2e/host_main.c" >"$dir/host_main.c"
  gcc -std=c99 -I"$e2e" "${e2e_defs[@]}" -o "$dir/host" "$c" "$dir/host_main.c" -lm && "$dir/host" 0 marks >"$dir/host.txt" ||
    continue
  read -r ob oc _ <<<"$(ours "$c")"
  read -r sb sc sn <<<"$(sdcc_build "$c")"
  printf '%-12s %9s %9s %9s %9s %7s %7s  %s\n' "$n" "${ob:--}" "${oc:--}" "${sb:--}" "${sc:--}" \
    "$(ratio "${ob:--}" "${sb:--}")" "$(ratio "${oc:--}" "${sc:--}")" "${sn:-}"
done
