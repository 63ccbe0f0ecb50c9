#!/usr/bin/env bash
# The kernels of one later stage (B/*.c, C/*.c, ...), each run in gpsim to
# _done and compared with its host build over the whole results array (200
# bytes). Two kernels run at a time (tests/test_times.txt gives the test two cores).
#   stage_kernels.sh <stage letter> [kernel...]   (default: every kernel of the stage)
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
stage=${1:?stage}; shift
kernels=("$@")
if [ ${#kernels[@]} -eq 0 ]; then
  for k in "$e2e_src/$stage"/*.c; do kernels+=("$(basename "$k" .c)"); done
fi
export stage
printf '%s\n' "${kernels[@]}" |
  xargs -P 2 -I{} bash -c 'bash "$QUIL18_SOURCE/tests/e2e/run_kernel.sh" "$QUIL18_SOURCE/tests/e2e/$stage/{}.c" 200 \
    >"'"$dir"'/{}.log" 2>&1 && echo "PASS {}" || echo "FAIL {}"' >"$dir/summary"
cat "$dir/summary"
for k in "${kernels[@]}"; do
  grep -qx "PASS $k" "$dir/summary" && continue
  fail=1
  grep -v '^\s*\^\|(355)\|(75[0-9])' "$dir/$k.log" | tail -5
done
exit $fail
