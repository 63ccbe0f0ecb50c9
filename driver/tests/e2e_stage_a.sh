#!/usr/bin/env bash
# The stage-A end-to-end kernels built as a user builds them: one
# `quil18 --chip=18F452` call per kernel (its own start-up module, the
# run-time libraries of the installation), run in gpsim against their host
# builds. The kernel list is the harness's own (tests/e2e/stage_a.sh).
E2E_DRIVER=1 exec bash "$QUIL18_SOURCE/tests/e2e/stage_a.sh" "$@"
