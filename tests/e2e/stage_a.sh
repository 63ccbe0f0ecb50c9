#!/usr/bin/env bash
# The stage-A kernels (every A/*.c), each run in gpsim to _done and compared
# with its host build over the whole results array (200 bytes: what a
# kernel does not store must stay 0 on both sides): stage_kernels.sh for the
# stage A.
#   stage_a.sh [kernel...]      (default: every A/*.c)
exec bash "$QUIL18_SOURCE/tests/e2e/stage_kernels.sh" A "$@"
