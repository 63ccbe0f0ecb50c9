#!/usr/bin/env bash
# The stage-A kernels (every A/*.c), each run
# in gpsim to _done and compared with its host build over the whole
# results array (200 bytes: what a kernel does not store must stay 0 on
# both sides). Two kernels run at a time (tests/test_times.txt gives the test two cores).
#   stage_a.sh [kernel...]      (default: the list below)
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
kernels=("$@")
if [ ${#kernels[@]} -eq 0 ]; then
  for k in "$e2e_src"/A/*.c; do kernels+=("$(basename "$k" .c)"); done
fi
printf '%s\n' "${kernels[@]}" |
  xargs -P 2 -I{} bash -c 'bash "$QUIL18_SOURCE/tests/e2e/run_kernel.sh" "$QUIL18_SOURCE/tests/e2e/A/{}.c" 200 \
    >"'"$dir"'/{}.log" 2>&1 && echo "PASS {}" || echo "FAIL {}"' >"$dir/summary"
cat "$dir/summary"
for k in "${kernels[@]}"; do
  grep -qx "PASS $k" "$dir/summary" && continue
  fail=1
  grep -v '^\s*\^\|(355)\|(75[0-9])' "$dir/$k.log" | tail -5
done
exit $fail
