#!/usr/bin/env bash
# Every golden start-up module assembles with asteron for its chip.
source "$QUIL18_SOURCE/tests/testlib.sh"
n=0
for f in "$QUIL18_SOURCE"/driver/tests/startup/*.as; do
  chip=18F452
  case $(basename "$f") in far*) chip=18F8722 ;; vectors*) chip=18F4520 ;; esac
  if ! "$QUIL18_STAGE/bin/asteron" -"$chip" -o"$dir/s.obj" "$f" >"$dir/out.txt" 2>&1; then
    echo "FAIL asteron $(basename "$f")"; cat "$dir/out.txt"; fail=1
  fi
  n=$((n + 1))
done
check "modules" 15 "$n"
exit $fail
