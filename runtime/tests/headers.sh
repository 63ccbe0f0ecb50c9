#!/usr/bin/env bash
# Every standard header, pic18.h and the chip header go through the staged
# premac and parsel without a message, for every chip with data, with the
# options the driver gives both passes.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/runtime/tests/passes.sh"
cat >"$dir/all.c" <<'EOC'
#include <pic18.h>
#include <stddef.h>
#include <stdint.h>
#include <limits.h>
#include <float.h>
#include <stdarg.h>
#include <string.h>
#include <stdlib.h>
#include <ctype.h>
#include <stdio.h>
#include <math.h>
#include <assert.h>
#include <mvusb.h>
#define _XTAL_FREQ 8000000
int sum(int n, ...)
{
	va_list ap;
	int s = 0;
	va_start(ap, n);
	while (n-- > 0)
		s += va_arg(ap, int);
	va_end(ap);
	return s;
}
int main(void)
{
	char buf[16];
	uint24_t u = 0x123456;
	PORTA = 1;
	RA0 = 1;
	PORTAbits.RA0 = 0;
	NOP();
	CLRWDT();
	__delay_ms(2);
	assert(sizeof(int32_t) == 4);
	sprintf(buf, "%d %s", sum(2, 3, 4), "x");
	return (int)strlen(buf) + (int)u + (int)sqrt(2.0) + isdigit('1');
}
EOC
n=0
for chip in $(awk -F'\t' 'NR > 1 && $23 != "" { print $1 }' "$QUIL18_SOURCE/runtime/chipdata/chips.tsv"); do
  n=$((n + 1))
  if ! compile_c "$dir/all.c" "$dir/all.parsel" "-D_$chip -D__$chip" || [ -s "$dir/messages" ]; then
    echo "FAIL $chip: messages"; head -n 5 "$dir/messages"; fail=1
  fi
done
check "chips compiled" 294 "$n"
# With 32-bit doubles (the driver's other size list) float.h takes its other
# branch, and everything still compiles without a message.
compile_c "$dir/all.c" "$dir/all32.parsel" "-D_18F452 -S1,2,2,3,4,3,4"
check "32-bit doubles: messages" "" "$(cat "$dir/messages")"
printf '#include <float.h>\nint m = DBL_MANT_DIG, f = FLT_MANT_DIG;\n' >"$dir/f.c"
for size in 3 4; do
  "$QUIL18_STAGE/bin/premac" "${premac_options[@]}" "-S1,2,2,3,4,3,$size" "$dir/f.c" "$dir/f$size.pre"
done
check_contains "24-bit doubles" "$dir/f3.pre" "int m = 16, f = 16;"
check_contains "32-bit doubles" "$dir/f4.pre" "int m = 24, f = 16;"
# The selecting header says so when no chip is selected.
compile_c "$dir/all.c" "$dir/none.parsel" ""
check_contains "no chip" "$dir/messages" "no chip is selected"
exit $fail
