#!/usr/bin/env bash
# D/chain.c with 200-byte arrays built by the driver for the 18F4620 (3968
# bytes of RAM): six functions of one call chain, each with a block of about
# 220 bytes live together, need six banks, and the interrupt handler's
# callee has a 300-byte auto. The program runs in gpsim against its host
# build, and the map shows the compiled stack in six psects, one per bank.
# The 18F452 build of the kernel with 100-byte arrays runs in
# codegen.e2e_stage_d, and codegen.e2e_frames checks its layout.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim srec_cat gcc
export E2E_CHIP=18F4620
e2e_defs=(-DNB=200)
k=$e2e_src/D/chain.c
e2e_quil18 chain "$k" "$e2e_src/target_support.c" || { echo "FAIL chain: quil18"; exit 1; }
got=$(e2e_run chain 16) || { echo "FAIL chain: run"; echo "$got"; exit 1; }
want=$(e2e_host "$k" 16) || { echo "FAIL chain: host build"; exit 1; }
check "chain: results" "$want" "$got"
# The psect summary of the map: the stack psects that hold bytes.
psects=$(awk '$1 ~ /^param[0-9]+$/ && $7 ~ /^BANK/ && $3 !~ /^0+$/ { print $1 }' "$dir/chain.map" | sort -u | wc -l)
[ "$psects" -ge 6 ] || { echo "FAIL chain: the stack lies in $psects psects, not six or more"; sed -n '/param/p' "$dir/chain.map"; fail=1; }
exit $fail
