#!/usr/bin/env bash
# The map file's whole layout on a small link: banner and wrapped command
# line, the module table (a module name too long for its field, a bit psect's
# scale column, a module that contributed nothing, the COMMON block), the
# class table with the absolute-occupancy line of an ABS class, SEGMENTS and
# UNUSED ADDRESS RANGES with the Delta columns of -D (and an overrun), and the
# symbol table in its layouts (-N, -Nc, -Ns, -8, -W). Psect and class names
# longer than their columns are printed whole: the columns only pad.
# The maps are golden: no outside tool reads this map format. Where the linker
# places psects is checked against the image srecord reads (bounds.sh) and
# gpsim runs (bounds_gpsim.sh).
source "$QUIL18_SOURCE/tests/testlib.sh"
bin=$QUIL18_STAGE/bin
src=$QUIL18_SOURCE/linker/tests/mapfile
cd "$dir"
"$bin/asteron" -oa_long_module_name.obj "$src/a_long_module_name.as" || { echo "FAIL: asteron"; exit 1; }
$mkobj "$src/short.txt" short.obj || { echo "FAIL: mkobj"; exit 1; }
link=(-ACODE=0-0FFFh -ARAM=80h-0FFh-17Fh -ABITS=200h-2FFh -AABS1=0-0FFh -ASMALLCONST_CLASS=1000h-10FFh -DRAM=1
  -Pdata=RAM -Ml.map)
objs=(a_long_module_name.obj short.obj)
table() { sed -n '/Symbol Table/,$p' l.map; }

expect_status "map" 0 "" "$bin/bindle" "${link[@]}" "${objs[@]}"
check "whole map" "$(cat "$src/default.map")" "$(cat l.map)"
for o in -N -Nc -Ns -8 -W132; do
  expect_status "map $o" 0 "" "$bin/bindle" $o "${link[@]}" "${objs[@]}"
  check "symbol table $o" "$(cat "$src/table$o.txt")" "$(table)"
done
exit $fail
