#!/usr/bin/env bash
# coriant's memory and time on large programs (a benchmark, not a test):
#
#   codegen/bench/coriant_bench.sh [stage folder] [lines ...]
#
# For each size (default 1000 10000 50000 source lines) gen_program.awk writes
# a program, premac and parsel turn it into intermediate code as the
# end-to-end tests do (tests/e2e/toolchain.sh), and coriant builds it for the
# 18F452 with the run-time library and an SDB file, as the driver runs it.
# Prints, per size, coriant's peak resident set (/usr/bin/time), its user and
# system time, the peak per source line and the time per source line. The
# stage folder defaults to build/stage (measure a release build:
# -DCMAKE_BUILD_TYPE=RelWithDebInfo). KEEP=1 keeps the work folder (the
# programs, their assembly); RUNS=n takes the best of n runs (default 1).
# GEN=branches writes one large function of short branches instead
# (gen_branches.awk: the passes that read a body after selection).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
export QUIL18_STAGE=${1:-$src/build/stage}
export QUIL18_SOURCE=$src
shift || true
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000 50000)
[ -x /usr/bin/time ] || { echo "coriant_bench: /usr/bin/time is missing (package time)" >&2; exit 1; }
dir=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] && echo "kept $dir" || rm -rf "$dir"' EXIT
source "$src/tests/e2e/toolchain.sh"

# measure <lines>: one size; prints its row.
measure() {
  local n=$1 c=$dir/prog$1.c best_kb= best_user= best_sys= run kb user sys
  awk -v lines="$n" -v seed=1 -f "$here/gen_${GEN:-program}.awk" >"$c"
  local actual
  actual=$(wc -l <"$c")
  e2e_parse "$c" "$dir/prog$n.parsel" 2>"$dir/parse$n.err" ||
    { echo "coriant_bench: $n lines: parse failed" >&2; head -5 "$dir/parse$n.err" >&2; return 1; }
  for run in $(seq "${RUNS:-1}"); do
    /usr/bin/time -f '%M %U %S' -o "$dir/time$n" "$bin/coriant" "${e2e_coriant_chip[@]}" "-D$dir/prog$n.sdb" \
      "-A$dir/prog$n.as" "$dir/prog$n.parsel" "$QUIL18_STAGE/lib/c.lpp" >/dev/null 2>"$dir/err$n" ||
      { echo "coriant_bench: $n lines: coriant failed" >&2; head -5 "$dir/err$n" >&2; return 1; }
    read -r kb user sys <"$dir/time$n"
    if [ -z "$best_kb" ] || awk -v a="$user" -v b="$sys" -v c="$best_user" -v d="$best_sys" 'BEGIN { exit !(a + b < c + d) }'; then
      best_user=$user best_sys=$sys
    fi
    [ -z "$best_kb" ] || [ "$kb" -lt "$best_kb" ] && best_kb=$kb
  done
  awk -v n="$actual" -v kb="$best_kb" -v u="$best_user" -v s="$best_sys" \
    'BEGIN { printf "%7d %10.1f %8.2f %8.2f %10.2f %10.1f\n", n, kb / 1024, u, s, kb / n, (u + s) * 1e6 / n }'
}

printf '%7s %10s %8s %8s %10s %10s\n' lines "peak MiB" "user s" "sys s" "KiB/line" "us/line"
for n in "${sizes[@]}"; do measure "$n"; done
