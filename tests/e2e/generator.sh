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
# In a run (E2E_RUN=1) each kernel is built once, by the stage tools with the
# run-time library as run_kernel.sh builds it (E2E_DRIVER=1: by one quil18
# call), and the host build under the sanitizer gives the reference bytes.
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
run=${E2E_RUN:-0} driver=${E2E_DRIVER:-0}
# In a run each kernel is built once, with the run-time library as run_kernel.sh builds it (or by the
# driver), and its host build under the sanitizer is the reference.
[ "$run" = 1 ] && lib=("$QUIL18_STAGE/lib/c.lpp") && e2e_need gpsim srec_cat
# host_main.c is compiled once; each kernel is compiled and linked with it (by gold where it is installed).
host_cc=(gcc -std=c99 -O1 -fsanitize=undefined -fno-sanitize-recover=all -w "-I$e2e_src" "${e2e_defs[@]}")
command -v ld.gold >/dev/null && host_cc+=(-fuse-ld=gold)
"${host_cc[@]}" -c -o "$dir/host_main.o" "$e2e_src/host_main.c" || { echo "FAIL host_main.c: host build"; exit 1; }
# target_support.c is parsed once for every seed.
if [ "$run$driver" != 11 ]; then
  e2e_parse "$e2e_src/target_support.c" "$dir/support.parsel" 2>/dev/null || { echo "FAIL target_support.c: parse"; exit 1; }
fi
for seed in $(seq "${E2E_FIRST:-1}" "$count"); do
  k=$dir/gen$seed.c
  awk -v seed="$seed" -v statements="$statements" -v wide="$wide" -v float="$float" -v ptr="$ptr" \
    -v pairs="${E2E_PAIRS:-0}" -f "$e2e_src/gen_kernel.awk" >"$k"
  "${host_cc[@]}" -o "$dir/host$seed" "$k" "$dir/host_main.o" -lm || { echo "FAIL seed $seed: host build"; fail=1; continue; }
  if ! "$dir/host$seed" "$bytes" >"$dir/host$seed.out" 2>"$dir/host$seed.err"; then
    echo "FAIL seed $seed: host run"; cat "$dir/host$seed.err"; fail=1
    [ "$run" = 1 ] && continue
  fi
  if [ "$run$driver" = 11 ]; then
    # One quil18 call builds the kernel with the run-time libraries and the driver's start-up module.
    e2e_quil18 "gen$seed" "$k" "$e2e_src/target_support.c" || { echo "FAIL gen$seed: quil18"; fail=1; continue; }
  else
    e2e_parse "$k" "$dir/gen$seed.parsel" 2>/dev/null || { echo "FAIL seed $seed: parse"; fail=1; continue; }
    e2e_coriant "$dir/gen$seed.as" -W9 "$dir/gen$seed.parsel" "$dir/support.parsel" "${lib[@]}" >/dev/null 2>"$dir/err"
    status=$?
    if [ $status -gt 1 ] || grep -q 'Sanitizer\|runtime error' "$dir/err"; then
      echo "FAIL seed $seed: coriant crashed"; head -5 "$dir/err"; fail=1; continue
    elif [ "$run" = 1 ]; then
      [ $status -eq 0 ] || { echo "FAIL gen$seed: coriant"; grep -v '(355)\|(75[0-9])\|^\s' "$dir/err" | tail -5; fail=1; continue; }
      e2e_link "gen$seed" "$dir/gen$seed.as" || { echo "FAIL gen$seed: build"; fail=1; continue; }
    elif [ $status -eq 0 ] && ! "$bin/asteron" "-o$dir/gen$seed.obj" "$dir/gen$seed.as" 2>"$dir/aerr"; then
      echo "FAIL seed $seed: asteron rejects: $(head -1 "$dir/aerr")"; fail=1
    fi
  fi
  if [ "$run" = 1 ]; then
    got=$(e2e_run "gen$seed" "$bytes") || { echo "FAIL gen$seed: run"; echo "$got"; fail=1; continue; }
    check "gen$seed: results" "$(cat "$dir/host$seed.out")" "$got"
  fi
done
exit $fail
