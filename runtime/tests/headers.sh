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
# The selecting header says so when no chip is selected.
compile_c "$dir/all.c" "$dir/none.parsel" ""
check_contains "no chip" "$dir/messages" "no chip is selected"
exit $fail
