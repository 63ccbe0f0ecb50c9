#!/usr/bin/env bash
# File-level statics stand apart from another module's external function of the same name, the run-time
# library's static helpers too: built by `quil18 --chip=18F452` from three C files and run in gpsim, each
# call reaches its own function.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpsim
src=$QUIL18_SOURCE/driver/tests/statics
e2e_quil18 statics "$src/main.c" "$src/one.c" "$src/two.c" "$e2e_src/target_support.c" ||
  { echo "FAIL statics: quil18"; cat "$dir/statics.quil18" 2>/dev/null | tail -5; exit 1; }
got=$(e2e_run statics 4) || { echo "FAIL statics: run"; echo "$got"; exit 1; }
check "statics: results" "$(printf '2\n3\n4\n7')" "$got"
exit $fail
