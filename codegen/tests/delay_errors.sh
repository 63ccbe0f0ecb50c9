#!/usr/bin/env bash
# __delay and __delay3 need a constant count within two nested loops' reach:
# any other argument stops code generation with the fatal match message,
# a failing exit status and no assembly file left behind.
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
chip=(-W9 -PPIC18F452,1,0x7FFF,0,31,0 -PCOMRAM=0-07Fh -PRAM=080h-0FFh)
V='Version 3.2 MOR-VEL Software Intermediate Code'
decls='[v _x `ul 1 e ]\n[v ___delay `(v 0 e ]\n[v ___delay3 `(v 0 e ]\n[v _main `(v 1 e ]\n{\n[e :U _main ]\n[f ]\n'
# case name | call statement | expected status | expected text
while IFS='|' read -r name call status text; do
  [ -z "$name" ] && continue
  printf '%s\n%b%b\n[e :UE 1 ]\n}\n' "$V" "$decls" "$call" >"$dir/in.parsel"
  rm -f "$dir/out.as"
  expect_status "$name" "$status" "$text" "$cor" "${chip[@]}" -A "$dir/out.as" "$dir/in.parsel"
  if [ "$status" != 0 ] && [ -e "$dir/out.as" ]; then echo "FAIL $name: output left"; fail=1; fi
  if [ "$status" = 0 ] && ! grep -q 'decfsz' "$dir/out.as"; then echo "FAIL $name: no delay loop"; fail=1; fi
done <<'CASES'
variable count|[e ( ___delay _x ]|1|(1137) match() error: #error - __delay needs a constant
count beyond two loops|[e ( ___delay -> 197377 `ul ]|1|(1137) match() error: #error - __delay needs a constant
largest count|[e ( ___delay -> 197376 `ul ]\n[e ( ___delay3 -> 197376 `ul ]|0|
variable count of __delay3|[e ( ___delay3 _x ]|1|(1137) match() error: #error - __delay3 needs a constant
CASES
exit $fail
