#!/usr/bin/env bash
# The gpsim runner on a hand-written assembly kernel, assembled by asteron,
# linked by bindle and converted by purlow: it reads back exactly the results
# the kernel stores, and reports a kernel that never reaches _done.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
e2e=$QUIL18_SOURCE/tests/e2e
for tool in gpsim srec_cat; do command -v $tool >/dev/null || { echo "$tool is missing"; exit 1; }; done
cd "$dir"
"$bin/asteron" -okernel.obj "$e2e/asm/kernel.as" || { echo "FAIL asteron"; exit 1; }
"$bin/bindle" -cs -h+k.sym -z -Q18F452 -ACODE=00h-07FFFh -ACOMRAM=00h-07Fh -ARAM=080h-0FFh,0100h-01FFhx5 \
  -preset_vec=00h -pbss=RAM -prbss=COMRAM -ok.obj kernel.obj || { echo "FAIL bindle"; exit 1; }
"$bin/purlow" k.obj k.hex || { echo "FAIL purlow"; exit 1; }
"$e2e/gpsim_run.sh" k.hex k.sym >run.txt || { echo "FAIL gpsim_run"; fail=1; }
check "results" "4660 5 65535 258" "$(grep -v '^cycles' run.txt | tr '\n' ' ' | sed 's/ $//')"
check "cycles to _done" "cycles 22" "$(grep '^cycles' run.txt)"
E2E_CYCLE_LIMIT=5 expect_status "stopped before _done" 1 "did not reach _done" "$e2e/gpsim_run.sh" k.hex k.sym
exit $fail
