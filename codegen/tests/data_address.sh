#!/usr/bin/env bash
# Objects at constant addresses in RAM must lie within the 4096 bytes of
# data memory: a store or read through a constant address beyond it, or a
# variable placed there with "@", is error 1689 at the user's line (the
# store to 0xCA00 reached the assembler, which refused generated code with
# 1404). Special function registers, the top of RAM, a word ending at 0xFFF,
# and constants at program-memory addresses stay fine. After the error no
# hex file is left.
source "$QUIL18_SOURCE/tests/testlib.sh"
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp ASAN_OPTIONS=detect_leaks=0
unset QUIL18_OPTIONS
mkdir -p "$TMPDIR" "$dir/w" && cd "$dir/w"
# case | line 1 (declarations) | line 4 (statement) | status | message
while IFS='|' read -r name decl stmt status text; do
  [ -z "$name" ] && continue
  printf '%s\nvoid main(void) {\n  volatile unsigned char v = 0;\n  %s\n  while (v) ;\n}\n' "$decl" "$stmt" >t.c
  rm -f t.hex
  expect_status "$name" "$status" "$text" "$QUIL18_STAGE/bin/quil18" -Q --chip=18F452 t.c
  if grep -F "(1404)" "$dir/err.txt"; then echo "FAIL $name: the assembler's message"; fail=1; fi
  if [ "$status" != 0 ] && [ -e t.hex ]; then echo "FAIL $name: hex left"; fail=1; fi
  if [ "$status" = 0 ] && [ ! -s t.hex ]; then echo "FAIL $name: no hex"; fail=1; fi
done <<'CASES'
store beyond data memory|/* */|*(volatile unsigned char *)0xCA00 = 1;|1|t.c: 4: (1689) address 0xCA00 (1 byte) lies outside the data memory (0 to 0xFFF)
read beyond data memory|/* */|v = *(volatile unsigned char *)0x1000;|1|t.c: 4: (1689) address 0x1000 (1 byte) lies outside the data memory (0 to 0xFFF)
word across the end|/* */|*(volatile unsigned int *)0xFFF = 2;|1|t.c: 4: (1689) address 0xFFF (2 bytes) lies outside the data memory (0 to 0xFFF)
long beyond data memory|/* */|*(volatile unsigned long *)0x12340 += v;|1|t.c: 4: (1689) address 0x12340 (4 bytes) lies outside the data memory (0 to 0xFFF)
variable placed beyond|unsigned char y @ 0xD000;|y = v;|1|t.c: 1: (1689) address 0xD000 (1 byte) lies outside the data memory (0 to 0xFFF)
bit placed beyond|bit b @ 0x8000;|b = 1;|1|t.c: 1: (1689) address 0x1000 (1 byte) lies outside the data memory (0 to 0xFFF)
special function register|/* */|*(volatile unsigned char *)0xF8A = v;|0|
top of RAM and last byte|unsigned char top @ 0x5FF;|top = *(volatile unsigned char *)0xFFF;|0|
word ending at 0xFFF|/* */|*(volatile unsigned int *)0xFFE = 0x1234;|0|
bit in the last byte|bit b @ 0x7FFF;|b = 1;|0|
constant in program memory|/* */|v = *(const unsigned char *)0xCA00;|0|
CASES
exit $fail
