#!/usr/bin/env bash
# One library area on the target: the kernel target/<name>.c built by one
# `quil18 --chip=18F452` call with the installation's headers and libraries,
# run in gpsim to done() and compared with the same kernel built for the host
# with gcc against the host C library (the end-to-end harness of
# tests/e2e/run_kernel.sh, over the whole 200-byte results array).
#   target.sh <name>
name=${1:?kernel name}
E2E_DRIVER=1 exec bash "$QUIL18_SOURCE/tests/e2e/run_kernel.sh" "$QUIL18_SOURCE/runtime/tests/target/$name.c" 200
