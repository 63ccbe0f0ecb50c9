#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers into
# build-test/ and runs every test; then builds the fuzz targets with clang
# into build-fuzz/ and gives each a short, bounded run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIL18_SANITIZE=ON >/dev/null
cmake --build "$top/build-test" -j "$jobs"
rm -rf "$top/build-test/test-registry"
# Every outside reference is required here: a test whose tool is missing
# fails (tests/need.sh), and a test CTest reports as not run fails the run.
export QUIL18_REQUIRE_TOOLS=1
(cd "$top/build-test" && ctest -j "$jobs" --output-on-failure --timeout 300) 2>&1 | tee "$top/build-test/ctest.log"
if grep -q '^The following tests did not run:' "$top/build-test/ctest.log"; then
  echo "test.sh: tests were skipped or not run; every test must run here" >&2
  exit 1
fi
cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIL18_FUZZ=ON -DQUIL18_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$top/build-fuzz" -j "$jobs" --target fuzz_targets
(cd "$top/build-fuzz" && ctest -j "$jobs" -R '^fuzz\.' --output-on-failure --timeout 300 --no-tests=error)
