#!/usr/bin/env bash
# __CONFIG and __EEPROM_DATA of pic18.h: the assembly lines they give pass
# through parsel, assemble with asteron into the config and eeprom_data
# psects at the offsets of their addresses, and the configuration bytes equal
# those gpasm's CONFIG directive writes for the same settings, in the bits
# the chip implements (the macros set the others).
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/runtime/tests/passes.sh"
cat >"$dir/cfg.c" <<'EOC'
#include <pic18.h>
__CONFIG(0x300001, OSC_HS & OSCS_OFF);
__CONFIG(0x300002, PWRT_ON & BOR_OFF);
__EEPROM_DATA(1, 2, 3, 4, 5, 6, 7, 0x80);
EOC
compile_c "$dir/cfg.c" "$dir/cfg.parsel" "-D_18F452"
check "parsel messages" "" "$(cat "$dir/messages")"
{ sed -n 's/^\[; \(.*\) ;#$/\1/p' "$dir/cfg.parsel"; printf '\tend\n'; } >"$dir/cfg.as"
expect_status "asteron" 0 "" "$QUIL18_STAGE/bin/asteron" -18F452 "-o$dir/cfg.obj" "$dir/cfg.as"
"$QUIL18_STAGE/bin/objdump18" "$dir/cfg.obj" >"$dir/cfg.txt"
check_contains "psects" "$dir/cfg.txt" 'name "config" class "CONFIG"' 'name "eeprom_data" class "EEDATA"' \
  'address 0x00000001 psect "config" bytes 2' '0000: 01 02 03 04 05 06 07 80'
ours=$(awk '/psect "config"/ { getline; print $2, $3 }' "$dir/cfg.txt")
command -v gpasm >/dev/null && command -v srec_cat >/dev/null || { echo "FAIL gpasm or srec_cat missing"; exit 1; }
printf '\tlist p=18f452\n\t#include <p18f452.inc>\n\tCONFIG OSC=HS, OSCS=OFF, PWRT=ON, BOR=OFF\n\tend\n' >"$dir/g.asm"
(cd "$dir" && gpasm -o g.hex g.asm >/dev/null 2>&1) || { echo "FAIL gpasm"; fail=1; }
theirs=$(srec_cat "$dir/g.hex" -intel -crop 0x300001 0x300003 -o - -hex-dump | awk '{ print $2, $3; exit }')
masks=$(awk -F'\t' '$1 == "300001" && !a++ { m1 = $3 } $1 == "300002" && !b++ { m2 = $3 } END { print m1, m2 }' \
  "$QUIL18_SOURCE/runtime/chipdata/config/18F452.tsv")
masked() { # two bytes, two masks
  printf '%02X %02X' $((0x$1 & 0x$3)) $((0x$2 & 0x$4))
}
# shellcheck disable=SC2086
check "configuration bytes against gpasm" "$(masked $theirs $masks)" "$(masked $ours $masks)"
[ -n "$theirs" ] || { echo "FAIL no bytes from gpasm"; fail=1; }
# A part that keeps its configuration words at the top of flash places them
# from there: the first word's second byte at offset 1 of psect config.
printf '#include <pic18.h>\n__CONFIG(0x3FF9, CP0_OFF);\n' >"$dir/j.c"
compile_c "$dir/j.c" "$dir/j.parsel" "-D_18F24J10"
check "J part: parsel messages" "" "$(cat "$dir/messages")"
{ sed -n 's/^\[; \(.*\) ;#$/\1/p' "$dir/j.parsel"; printf '\tend\n'; } >"$dir/j.as"
check_contains "J part: origin" "$dir/j.as" "org	(0x3FF9)-0x3FF8"
expect_status "J part: asteron" 0 "" "$QUIL18_STAGE/bin/asteron" -18F24J10 "-o$dir/j.obj" "$dir/j.as"
"$QUIL18_STAGE/bin/objdump18" "$dir/j.obj" >"$dir/j.txt"
check_contains "J part: placed" "$dir/j.txt" 'address 0x00000001 psect "config" bytes 1'
exit $fail
