#!/usr/bin/env bash
# Every end-to-end kernel, and random kernels from kernelgen, are valid C
# free of undefined behaviour on the host (gcc with the undefined-behaviour
# sanitizer, stopping at the first fault), and go through premac, parsel and
# coriant's analysis with no error. The hand-written kernels give no message
# at all; random ones may draw the constant-folding and narrowing warnings
# 751-769, which their casts and constants make on purpose.
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
e2e=$QUIL18_SOURCE/tests/e2e
kernelgen=$QUIL18_STAGE/../tests/kernelgen
command -v gcc >/dev/null || { echo "gcc is missing"; exit 1; }

# front <kernel.c> <allowed-warning-pattern> <gcc warning options>
front() {
  local c=$1 allowed=$2 warnings=$3 n
  n=$(basename "$c" .c)
  if ! gcc -DQUIL18_HOST -std=c90 -pedantic $warnings -fsanitize=undefined \
      -fno-sanitize-recover=undefined -I"$e2e" -o "$dir/$n.host" "$c" 2>"$dir/$n.gcc"; then
    echo "FAIL $n: host gcc"; head -5 "$dir/$n.gcc"; fail=1; return
  fi
  if ! "$dir/$n.host" >"$dir/$n.out" 2>"$dir/$n.run"; then
    echo "FAIL $n: host run"; head -5 "$dir/$n.run"; fail=1; return
  fi
  [ -s "$dir/$n.out" ] || { echo "FAIL $n: no results"; fail=1; }
  if ! (cd "$dir" && "$bin/premac" -I"$e2e" "$c" "$n.pre" 2>"$n.err" &&
        "$bin/parsel" "$n.pre" "$n.parsel" 2>>"$n.err" &&
        "$bin/coriant" --dump "$n.parsel" >"$n.dump" 2>>"$n.err"); then
    echo "FAIL $n: front end"; head -5 "$dir/$n.err"; fail=1; return
  fi
  if grep -v -E "$allowed" "$dir/$n.err" | grep -q .; then
    echo "FAIL $n: messages"; grep -v -E "$allowed" "$dir/$n.err" | head -5; fail=1
  fi
}

for c in "$e2e"/a/*.c; do
  front "$c" '^$' "-Wall -Wextra -Werror"
done

# The generator is deterministic and writes different kernels for different seeds.
check "same seed" "$("$kernelgen" 7)" "$("$kernelgen" 7)"
[ "$("$kernelgen" 7)" != "$("$kernelgen" 8)" ] || { echo "FAIL seeds 7 and 8 give one kernel"; fail=1; }
expect_status "statement count checked" 2 "STATEMENTS" "$kernelgen" 1 0

for seed in $(seq 1 40); do
  "$kernelgen" "$seed" >"$dir/random$seed.c"
  front "$dir/random$seed.c" '\((75[0-9]|76[0-9])\) .*\(warning\)' "-w"
done
exit $fail
