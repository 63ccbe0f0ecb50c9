#!/usr/bin/env bash
# Builds the whole tool chain into build/stage (the staged installation tree)
# and runs the main job.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIL18_TESTS=OFF >/dev/null
cmake --build "$top/build"
# The main job: an example C program through the driver to a hex file.
mkdir -p "$top/build/example"
cd "$top/build/example"
"$top/build/stage/bin/quil18" --chip=18F452 "$top/driver/examples/count.c"
cat count.hex
