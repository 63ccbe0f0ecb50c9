#!/usr/bin/env bash
# Random end-to-end kernels (tests/e2e/generator.sh, seeds 1 to 50) built
# by one `quil18 --chip=18F452` call each and run in gpsim against their
# host builds.
E2E_RUN=1 E2E_DRIVER=1 exec bash "$QUIL18_SOURCE/tests/e2e/generator.sh" 50 "$@"
