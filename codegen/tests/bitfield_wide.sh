#!/usr/bin/env bash
# A bit-field lies within one byte: a field wider than 8 bits, in a structure
# or a union, stops the code generator at the structure's layout with error
# 741 naming its width, a failing exit status and no assembly file, whether
# or not the program reaches the field. Fields of up to 8 bits go through,
# each starting a new byte when the rest of the current one is too small, and
# so does an unnamed field of any width, which only skips bits.
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
parsel=$QUIL18_STAGE/bin/parsel
chip=(-PPIC18F452,1,0x7FFF,0,31,0 -PCOMRAM=0-07Fh -PRAM=080h-0FFh)
export ASAN_OPTIONS=detect_leaks=0
# case name | declaration of x | statement in main | expected status | expected text
while IFS='|' read -r name decl stmt status text; do
  [ -z "$name" ] && continue
  printf '%s x;\nvolatile unsigned char r;\n%s\n' "$decl" "void main(void) { $stmt }" >"$dir/in.pre"
  (cd "$dir" && $parsel in.pre in.parsel 2>/dev/null) || { echo "FAIL $name: parsel"; fail=1; continue; }
  rm -f "$dir/out.as"
  expect_status "$name" "$status" "$text" "$cor" "${chip[@]}" -A "$dir/out.as" "$dir/in.parsel"
  if [ "$status" != 0 ] && [ -e "$dir/out.as" ]; then echo "FAIL $name: output left"; fail=1; fi
  if grep -q '(1137)' "$dir/err.txt"; then echo "FAIL $name: match message"; fail=1; fi
done <<'CASES'
store into a 12-bit field|struct s { unsigned a : 5; unsigned b : 12; unsigned c : 8; }|x.b = 0x123;|1|(741) bitfield too large (12 bits)
field never used|struct s { unsigned a : 5; unsigned b : 12; unsigned c : 8; }|x.a = 3; r = x.c;|1|(741) bitfield too large (12 bits)
9 bits in a union|union u { unsigned w : 9; unsigned char c; }|x.c = 1; r = x.c;|1|(741) bitfield too large (9 bits)
16 bits|struct s { unsigned char k; unsigned w : 16; }|r = x.w;|1|(741) bitfield too large (16 bits)
unnamed 12 bits|struct s { unsigned : 12; unsigned f : 4; }|x.f = 9; r = x.f;|0|
fields within a byte|struct s { unsigned a : 5; unsigned b : 4; unsigned c : 8; }|x.a = 3; x.b = 9; x.c = 200; r = x.c + x.a + x.b;|0|
CASES
# The fields of the last case take three bytes: b does not fit beside a and starts the second at its
# bit 0, c the third.
check_contains "layout" "$dir/out.as" '(((_x+1)&4095))' 'iorlw'$'\t''low(((09h)<<0)&(((1<<4)-1)<<0))' '(((_x+2)&4095))'
exit $fail
