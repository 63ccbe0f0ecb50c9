#!/usr/bin/env bash
# __delay and __delay3 need a constant count within two nested loops' reach:
# any other argument is an error that names the limit (1680) or asks for a
# constant (1681), with a failing exit status and no assembly file left
# behind. Through the driver, __delay_ms(500) at 20 MHz (2500000 cycles) is
# refused the same way and leaves no hex; __delay_ms(39) fits.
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
variable count|[e ( ___delay _x ]|1|(1681) __delay needs a constant count
count beyond two loops|[e ( ___delay -> 197377 `ul ]|1|(1680) __delay(197377) is beyond the in-line delay's limit of 197376
largest count|[e ( ___delay -> 197376 `ul ]\n[e ( ___delay3 -> 197376 `ul ]|0|
variable count of __delay3|[e ( ___delay3 _x ]|1|(1681) __delay3 needs a constant count
count of __delay3 beyond two loops|[e ( ___delay3 -> 200000 `ul ]|1|(1680) __delay3(200000) is beyond the in-line delay's limit of 197376
CASES

export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp ASAN_OPTIONS=detect_leaks=0
unset QUIL18_OPTIONS
mkdir -p "$TMPDIR" "$dir/w" && cd "$dir/w"
for ms in 500 39; do
  printf '#define _XTAL_FREQ 20000000\n#include <pic18.h>\nvoid main(void) { __delay_ms(%d); }\n' $ms >d$ms.c
done
expect_status "__delay_ms(500) at 20 MHz" 1 "d500.c: 3: (1680) __delay(2500000) is beyond the in-line delay's limit of 197376" \
  "$QUIL18_STAGE/bin/quil18" --chip=18F452 d500.c
[ ! -e d500.hex ] || { echo "FAIL __delay_ms(500): hex left"; fail=1; }
expect_status "__delay_ms(39) at 20 MHz" 0 "" "$QUIL18_STAGE/bin/quil18" -Q --chip=18F452 d39.c
exit $fail
