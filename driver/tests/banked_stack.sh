#!/usr/bin/env bash
# A program whose compiled stack lies in a later bank's parameter psect
# (param1 and up), built by `quil18 --chip=18F452`: the final link places that
# psect in its bank, and the program runs in gpsim as its host build does.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim gcc
kernel=$QUIL18_SOURCE/driver/tests/banked_stack.c
e2e_quil18 banked_stack "$kernel" "$e2e_src/target_support.c" || { echo "FAIL banked_stack: quil18"; exit 1; }
# The frames are in param1..param9, not in access RAM nor in bank 0.
stack=$(awk '$1 == "COMMON" && $2 ~ /^param[1-9]$/ { print $2 }' "$dir/banked_stack.map")
[ -n "$stack" ] || { echo "FAIL banked_stack: the compiled stack is not in a later bank's psect"; fail=1; }
if grep -q "psect \"$stack\" not specified" "$dir/banked_stack.quil18"; then
  echo "FAIL banked_stack: $stack not placed by the driver's link options"; fail=1
fi
got=$(e2e_run banked_stack 22) || { echo "FAIL banked_stack: run"; echo "$got"; exit 1; }
want=$(e2e_host "$kernel" 22) || { echo "FAIL banked_stack: host build"; exit 1; }
check "banked_stack: results" "$want" "$got"
exit $fail
