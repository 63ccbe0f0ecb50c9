#!/usr/bin/env bash
# The assembly road run whole: quil18 assembles a hand-written program and
# its own start-up module, links twice with bindle, converts with purlow and
# ferrin, and leaves the hex, the symbol file, the hex log and the kept
# start-up module (main.startup.as), and nothing else. In gpsim the program's powerup routine
# fills RAM with 5Ah; when _main is reached the start-up code has cleared bss,
# rbss and the bit psect and copied bigdata and data0 from their images,
# and touched nothing else.
source "$QUIL18_SOURCE/tests/testlib.sh"
Q=$QUIL18_STAGE/bin/quil18
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp
unset QUIL18_OPTIONS
mkdir -p "$TMPDIR" "$dir/run"
cd "$dir/run"
for tool in gpsim srec_cat; do command -v $tool >/dev/null || { echo "$tool is missing"; exit 1; }; done
cp "$QUIL18_SOURCE/driver/tests/roads/ram_init.as" main.as

expect_status "compile" 0 "" "$Q" -Q --chip=18F452 --runtime=-clib --output=intel -L-pdata0=BANK2 -L-pdata1=BANK3 main.as
check "files left" "main.as main.hex main.hxl main.startup.as main.sym" "$(ls | tr '\n' ' ' | sed 's/ $//')"
check "temporaries removed" "" "$(ls "$TMPDIR")"
check_contains "start-up: final stage" main.startup.as "; Auto-generated runtime startup code for final link stage." \
  "GLOBAL	__Lbigdata,__Libigdata" "GLOBAL	__Ldata0,__Lidata" "movlw	low (__Lidata+1)" "; Copy the ROM data image to destination in RAM"

# gpsim: run to _main, then read RAM.
srec_cat main.hex -intel -fill 0xFF -within main.hex -intel -range-pad 2 -o padded.hex -intel
main=$(awk '$1 == "_main" { print $2 }' main.sym)
printf 'load p18f452 %s/padded.hex\nbreak e 0x%s\nrun\ndump r\nquit\n' "$PWD" "$main" >run.stc
timeout 60 gpsim -i -c run.stc </dev/null >gpsim.txt 2>&1
check "gpsim stopped at _main" "pc = 0x$(printf '%x' $((16#$main / 2)))" "$(grep '^pc = ' gpsim.txt | tail -1)"
ram() { awk -v a="$1" 'BEGIN { row = substr(a, 1, length(a) - 1) "0"; col = index("0123456789abcdef", substr(a, length(a), 1)) + 1 }
  $1 == row ":" { print $col; exit }' gpsim.txt; }
for cell in 0000=00 0001=00 0002=00 0003=5a 00f8=5a 00f9=00 00ff=00 0100=5a 0200=99 0201=5a 0300=a1 0301=a2 0302=5a 05fb=5a 05fc=11 05fd=22 05fe=33 05ff=44; do
  check "RAM ${cell%=*}" "${cell#*=}" "$(ram "${cell%=*}")"
done

# The summaries, from the real map file and the hex tool's log.
expect_status "summaries" 0 "Memory Summary:" "$Q" --chip=18F452 --runtime=-clib --output=intel -L-pdata0=BANK2 \
  -L-pdata1=BANK3 --summary=psect,class,mem,hex,file main.as
check_contains "summaries: lines" "$dir/err.txt" "Psect Usage Map:" \
  " data1     |                                    | 0300h - 0301h |  2 bytes" "Memory Class Usage:" \
  "    BANK3                used     2h (     2) of   100h bytes   (  0.8%)" \
  "    Data space           used    11h (    17) of   600h bytes   (  1.1%)" \
  "    EEPROM space         used     0h (     0) of   100h bytes   (  0.0%)" "HEX File Usage Map:" " Legend:"
check_contains "summaries: files" main.mum "Memory Summary:"
expect_status "memmap" 0 "    Data space           used    11h (    17) of   600h bytes   (  1.1%)" "$Q" -Mmain.map \
  --chip=18F452 --runtime=-clib --output=intel -L-pdata0=BANK2 -L-pdata1=BANK3 main.as
expect_status "memmap" 0 "    Data space           used    11h (    17) of   600h bytes   (  1.1%)" "$Q" --memmap=main.map
check_contains "memmap: only the memory summary" "$dir/err.txt" "Memory Summary:"
if grep -q "Psect Usage Map" "$dir/err.txt"; then echo "FAIL memmap: more than the memory summary"; fail=1; fi
expect_status "memmap: missing" 1 "(141) can't open map file \"none.map\"" "$Q" --memmap=none.map
rm -f main.map
check_contains "summaries: files" main.hum " Legend:"
rm -f main.pum main.mcu main.mum main.hum

# The driver README's assembly example: count starts from the first byte of its table.
mkdir -p "$dir/example" && cd "$dir/example"
expect_status "example" 0 "" "$Q" -Q --chip=18F452 --runtime=-clib --output=intel "$QUIL18_SOURCE/driver/examples/count.as"
srec_cat count.hex -intel -fill 0xFF -within count.hex -intel -range-pad 2 -o padded.hex -intel
printf 'load p18f452 %s/padded.hex\nbreak c 300\nrun\ndump r\nquit\n' "$PWD" >run.stc
timeout 60 gpsim -i -c run.stc </dev/null >gpsim.txt 2>&1
check "example: count after 300 cycles" 65 "$(ram 00ff)"
check "example: table" "10" "$(ram 05fc)"
cd "$dir/run"

# Without keep the start-up module is a temporary; --nodel keeps temporaries
# (in the object folder).
rm -f main.hex main.hxl main.sym main.startup.as
expect_status "no keep" 0 "" "$Q" -Q --chip=18F452 --runtime=-clib,-keep --output=intel -L-pdata0=BANK2 -L-pdata1=BANK3 main.as
check "no keep: files left" "main.as main.hex main.hxl main.sym" "$(ls | grep -v -e padded -e run.stc -e gpsim.txt | tr '\n' ' ' | sed 's/ $//')"
check "no keep: temporaries removed" "" "$(ls "$TMPDIR")"
expect_status "nodel" 0 "" "$Q" -Q --nodel --chip=18F452 --runtime=-clib,-keep --output=intel -L-pdata0=BANK2 -L-pdata1=BANK3 main.as
ls q18* >/dev/null 2>&1 || { echo "FAIL nodel: no temporaries kept"; fail=1; }
[ -f main.obj ] || { echo "FAIL nodel: main.obj not kept"; fail=1; }
exit $fail
