#!/usr/bin/env bash
# The float kernels built as a user builds them: one `quil18 --chip=18F452`
# call each, the float routines and their core taken from the installation's
# run-time library, run in gpsim against the host's model of the 3-byte
# format. Their compiled stack is too large for access RAM and lies in a bank
# after the first, whose block the link must place as well.
source "$QUIL18_SOURCE/tests/testlib.sh"
for k in farith fcmp fcvt fmisc; do
  E2E_DRIVER=1 bash "$QUIL18_SOURCE/tests/e2e/run_kernel.sh" "$QUIL18_SOURCE/tests/e2e/G/$k.c" 200
  case $? in
    0) ;;
    77) exit 77 ;;
    *) fail=1 ;;
  esac
done
exit $fail
