#!/usr/bin/env bash
# A bit-field wider than a byte runs on into the next byte of its 16-bit
# unit; no pattern reaches such a field, so code generation stops with the
# numbered match message, a failing exit status and no assembly file, rather
# than writing code that reaches only the field's first byte. Fields within
# a byte go through.
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
parsel=$QUIL18_STAGE/bin/parsel
chip=(-PPIC18F452,1,0x7FFF,0,31,0 -PCOMRAM=0-07Fh -PRAM=080h-0FFh)
export ASAN_OPTIONS=detect_leaks=0
# case name | statement in main | expected status | expected text
while IFS='|' read -r name stmt status text; do
  [ -z "$name" ] && continue
  printf 'struct s { unsigned a : 5; unsigned b : 12; unsigned c : 8; } x;\nvolatile unsigned char r;\n%s\n' \
    "void main(void) { $stmt }" >"$dir/in.pre"
  (cd "$dir" && $parsel in.pre in.parsel 2>/dev/null) || { echo "FAIL $name: parsel"; fail=1; continue; }
  rm -f "$dir/out.as"
  expect_status "$name" "$status" "$text" "$cor" "${chip[@]}" -A "$dir/out.as" "$dir/in.parsel"
  if [ "$status" != 0 ] && [ -e "$dir/out.as" ]; then echo "FAIL $name: output left"; fail=1; fi
done <<'CASES'
store into a 12-bit field|x.b = 0x123;|1|(1137) match() error: #error - no pattern for this assignment
read of a 12-bit field|r = x.b;|1|(1137) match() error
fields within a byte|x.a = 3; x.c = 200; r = x.c + x.a;|0|
CASES
exit $fail
