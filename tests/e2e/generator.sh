#!/usr/bin/env bash
# The random kernel generator: for seeds 1..N (default 25) each kernel must
# build and run on the host under the undefined-behaviour sanitizer without
# a report (so it is free of undefined behaviour), and go through premac,
# parsel, coriant and asteron without a crash: an assembly file asteron
# accepts, or a numbered message. With E2E_RUN=1 each kernel also runs in
# gpsim against its host build. E2E_FIRST (default 1) is the first seed, so
# that several processes can share a range. With E2E_WIDE=1 the kernels
# also use 24- and 32-bit variables and 48 result bytes are compared; with
# E2E_FLOAT=1 they use 32-bit integers and 3-byte floats (48 bytes), and
# coriant reads the run-time library for the float routines; with
# E2E_PTR=1 they also go through pointers of every class into RAM arrays and
# ROM tables (every width) and the whole results array is compared.
# with E2E_PAIRS=1 each statement combines two operations, mostly routine ones.
#   generator.sh [last seed] [statements]
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gcc
count=${1:-25} statements=${2:-40}
wide=${E2E_WIDE:-0} float=${E2E_FLOAT:-0} ptr=${E2E_PTR:-0} bytes=24 lib=()
[ "$ptr" = 1 ] && wide=1
[ "$wide" = 1 ] && bytes=48
[ "$float" = 1 ] && bytes=48 lib=("$QUIL18_STAGE/lib/c.lpp")
[ "$ptr" = 1 ] && bytes=200
for seed in $(seq "${E2E_FIRST:-1}" "$count"); do
  k=$dir/gen$seed.c
  awk -v seed="$seed" -v statements="$statements" -v wide="$wide" -v float="$float" -v ptr="$ptr" \
    -v pairs="${E2E_PAIRS:-0}" -f "$e2e_src/gen_kernel.awk" >"$k"
  gcc -std=c99 -O1 -fsanitize=undefined -fno-sanitize-recover=all -w "-I$e2e_src" "${e2e_defs[@]}" -o "$dir/host$seed" \
    "$k" "$e2e_src/host_main.c" -lm || { echo "FAIL seed $seed: host build"; fail=1; continue; }
  "$dir/host$seed" "$bytes" >"$dir/host$seed.out" 2>"$dir/host$seed.err" || { echo "FAIL seed $seed: host run"; cat "$dir/host$seed.err"; fail=1; }
  e2e_parse "$k" "$dir/gen$seed.parsel" 2>/dev/null || { echo "FAIL seed $seed: parse"; fail=1; continue; }
  e2e_parse "$e2e_src/target_support.c" "$dir/support.parsel" 2>/dev/null
  e2e_coriant "$dir/gen$seed.as" -W9 "$dir/gen$seed.parsel" "$dir/support.parsel" "${lib[@]}" >/dev/null 2>"$dir/err"
  status=$?
  if [ $status -gt 1 ] || grep -q 'Sanitizer\|runtime error' "$dir/err"; then
    echo "FAIL seed $seed: coriant crashed"; head -5 "$dir/err"; fail=1
  elif [ $status -eq 0 ] && ! "$bin/asteron" "-o$dir/gen$seed.obj" "$dir/gen$seed.as" 2>"$dir/aerr"; then
    echo "FAIL seed $seed: asteron rejects: $(head -1 "$dir/aerr")"; fail=1
  elif [ "${E2E_RUN:-}" = 1 ]; then
    bash "$e2e_src/run_kernel.sh" "$k" "$bytes" || fail=1
  fi
done
exit $fail
