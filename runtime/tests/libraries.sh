#!/usr/bin/env bash
# The staged lib/ holds every library file the driver names, and c.lpp
# defines every run-time routine the code generator may call, with the
# prototype it declares; coriant reads c.lpp for a program that calls them.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/runtime/tests/passes.sh"
lib=$QUIL18_STAGE/lib
families=$(awk -F'\t' 'NR > 1 && $23 != "" { print $23 }' "$QUIL18_SOURCE/runtime/chipdata/chips.tsv" | sort -u)
for f in $families; do
  for v in 0e 1e 0f 2f; do [ -f "$lib/pic$f-$v.lpp" ] || { echo "FAIL missing pic$f-$v.lpp"; fail=1; }; done
done
for f in c.lpp pic80l-c.lib pic80ldc.lib pic-rip.lpp pic-rio.lib doprnt.c; do
  [ -f "$lib/$f" ] || { echo "FAIL missing $f"; fail=1; }
done
# btemp and xbtemp in psect temp of both object libraries.
for l in pic80l-c.lib pic80ldc.lib; do
  "$QUIL18_STAGE/bin/objdump18" "$lib/$l" >"$dir/$l.txt"
  check_contains "$l" "$dir/$l.txt" 'name "btemp"' 'name "xbtemp"' 'name "temp" class "COMRAM"'
done
# The p-code directory: every routine is defined (flag 0 in the directory).
"$QUIL18_STAGE/bin/objdump18" "$lib/c.lpp" >"$dir/c.txt"
for r in ___bmul ___lbmul ___wmul ___tmul ___lmul ___aslmul \
         ___lbdiv ___lbmod ___abdiv ___abmod ___lwdiv ___lwmod ___awdiv ___awmod \
         ___ltdiv ___ltmod ___atdiv ___atmod ___lldiv ___llmod ___aldiv ___almod \
         ___fladd ___flsub ___flmul ___fldiv ___asfladd ___asflsub ___asflmul ___asfldiv ___flneg ___fltol ___flge \
         ___ftadd ___ftsub ___ftmul ___ftdiv ___asftadd ___asftsub ___asftmul ___asftdiv ___ftneg ___fttol ___ftge \
         ___lbtofl ___abtofl ___lwtofl ___awtofl ___lltofl ___altofl \
         ___lbtoft ___abtoft ___lwtoft ___awtoft ___lltoft ___altoft; do
  grep -q "defines \"\\?$r\"\\?\$\|defines $r\$" "$dir/c.txt" || { echo "FAIL c.lpp does not define $r"; fail=1; }
done
# The prototypes the code generator's rewrites declare.
cat >"$dir/calls.c" <<'EOC'
extern unsigned int __wmul(unsigned int, unsigned int);
extern int __awdiv(int, int);
extern unsigned long __lldiv(unsigned long, unsigned long);
extern signed char __abmod(signed char, signed char);
int main(void) { return (int)__wmul(3, 4) + __awdiv(7, 2) + (int)__lldiv(9, 3) + __abmod(5, 3); }
EOC
compile_c "$dir/calls.c" "$dir/calls.parsel" "-D_18F452"
check "calls: parsel messages" "" "$(cat "$dir/messages")"
"$QUIL18_STAGE/bin/coriant" --dump -A "$dir/calls.as" "$dir/calls.parsel" "$lib/c.lpp" >"$dir/dump" 2>"$dir/err"
check "coriant reads c.lpp" 0 "$?"
if grep -q '(1098)' "$dir/err"; then echo "FAIL prototypes differ"; cat "$dir/err"; fail=1; fi
check_contains "routines pulled" "$dir/dump" "function ___wmul" "function ___awdiv" "function ___lldiv" "function ___lwdiv"
exit $fail
