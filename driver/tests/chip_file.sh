#!/usr/bin/env bash
# The chip configuration file reader on small files of its own: an
# installation tree of the driver and the message file is copied, and each row
# puts a chip file into it and runs the driver. Faulty files give their
# numbered message and exit status 1; good ones give the record --dump shows.
# The shipped file passes the chip data's own validator.
source "$QUIL18_SOURCE/tests/testlib.sh"
T=$'\t'
inst=$dir/inst
mkdir -p "$inst/bin" "$inst/dat"
cp "$QUIL18_STAGE/bin/quil18" "$inst/bin/"
cp "$QUIL18_STAGE/dat/en_msgs.txt" "$inst/dat/"
Q=$inst/bin/quil18
export QUIL18_REGISTRY=$dir/registry
unset QUIL18_OPTIONS
cd "$dir"

GOOD=$'[C1]\nROMSIZE=8000\nRAMSIZE=600\nCOMMON=0-7F\n'

# ini <name> <status> <message> <output text> <file text> [driver arguments]
ini() {
  local name=$1 status=$2 msg=$3 out=$4 text=$5
  shift 5
  printf '%s' "$text" >"$inst/dat/quil-18.ini"
  [ $# -eq 0 ] && set -- --chip=C1 --dump x.c
  expect_status "$name" "$status" "$msg" "$Q" "$@"
  [ -n "$out" ] && check_contains "$name: output" "$dir/out.txt" "$out"
}

ini empty 1 "(920) empty chipinfo file" "" ""
rm "$inst/dat/quil-18.ini"
expect_status missing 1 "(141) can't open chip info file \"$inst/dat/quil-18.ini\"" "$Q" --chip=C1 x.c
ini good 0 "" "chip${T}name C1" $'ARCH=PIC18\n'"$GOOD"
ini default_arch_only 0 "" "chip${T}architecture PIC18" $'ARCH=PIC18\n[A]\nROMSIZE=100\nRAMSIZE=100\nCOMMON=0-5F\n'"$GOOD"
ini default_key_colon 0 "" "chip${T}common 0-5F" $'ARCH:PIC18\nCOMMON:0-5F\n[C1]\nROMSIZE=8000\nRAMSIZE=600\n'
ini default_key_blank 0 "" "chip${T}ramsize 600" $'ARCH PIC18\n  # comment\n\n[C1]\nROMSIZE\t8000\nRAMSIZE 600\nCOMMON=0-7F\n'
ini crlf 0 "" "chip${T}romsize 8000" $'ARCH=PIC18\r\n[C1]\r\nROMSIZE=8000\r\nRAMSIZE=600\r\nCOMMON=0-7F\r\n'
ini missing_common 1 '(1015) missing "COMMON" specification in chipinfo file' "" $'ARCH=PIC18\n[C1]\nROMSIZE=8000\nRAMSIZE=600\n'
ini missing_ramsize 1 '(1015) missing "RAMSIZE" specification' "" $'ARCH=PIC18\n[C1]\nROMSIZE=8000\nCOMMON=0-7F\n'
ini twice_ramsize 1 '(1019) duplicate "RAMSIZE" specification in chipinfo file' "" $'ARCH=PIC18\n'"$GOOD"$'RAMSIZE=600\n'
ini thrice_ramsize 1 '(1018) illegal number of "RAMSIZE" specifications (3 found; 1 expected) in chipinfo file' "" $'ARCH=PIC18\n'"$GOOD"$'RAMSIZE=600\nRAMSIZE=600\n'
ini twice_eeprom 1 '(1019) duplicate "EEPROMSIZE" specification' "" $'ARCH=PIC18\n'"$GOOD"$'EEPROMSIZE=100\nEEPROMSIZE=100\n'
ini unknown_key 1 '(1020) unknown attribute "BOGUS" in chipinfo file' "" $'ARCH=PIC18\n'"$GOOD"$'BOGUS=1\n'
ini section_colon 1 '(1020) unknown attribute "ROMSIZE:8000" in chipinfo file' "" $'ARCH=PIC18\n[C1]\nROMSIZE:8000\nRAMSIZE=600\nCOMMON=0-7F\n'
ini bad_size 1 '(1021) syntax error reading "ROMSIZE" value in chipinfo file' "" $'ARCH=PIC18\n[C1]\nROMSIZE=80x0\nRAMSIZE=600\nCOMMON=0-7F\n'
ini huge_size 1 '(1021) syntax error reading "RAMSIZE" value' "" $'ARCH=PIC18\n[C1]\nROMSIZE=8000\nRAMSIZE=100000000\nCOMMON=0-7F\n'
ini bad_range 1 '(1022) syntax error reading "COMMON" range in chipinfo file' "" $'ARCH=PIC18\n[C1]\nROMSIZE=8000\nRAMSIZE=600\nCOMMON=80-7F\n'
ini bad_periph 1 '(1022) syntax error reading "PERIPH" range' "" $'ARCH=PIC18\n'"$GOOD"$'PERIPH=usb\n'
ini empty_header 1 "(1024) syntax error in chipinfo file" "" $'ARCH=PIC18\n[]\n'"$GOOD"
ini arch_empty 1 "(1024) syntax error in chipinfo file" "" $'ARCH=\n'"$GOOD"
ini arch_unknown 1 "(1025) unknown architecture in chipinfo file" "" $'ARCH=Z80\n'"$GOOD"
ini arch_missing 1 "(1026) missing architecture in chipinfo file" "" "$GOOD"
ini arch_twice 1 "(816) duplicate ARCH specification in chipinfo file" "chip${T}name C1" $'ARCH=PIC18\nARCH=PIC18\n'"$GOOD"
ini common_two 1 '(919) Too many COMMON RAM ranges defined for chip C1 in chipinfo file' "" $'ARCH=PIC18\n[C1]\nROMSIZE=8000\nRAMSIZE=600\nCOMMON=0-5F,60-7F\n'
ini common_high 1 '(919) Invalid COMMON limits for chip C1 in chipinfo file' "" $'ARCH=PIC18\n[C1]\nROMSIZE=8000\nRAMSIZE=600\nCOMMON=100-17F\n'
ini icd_ram_five 1 '(919) Too many RAM ranges specified for icd for chip C1' "" $'ARCH=PIC18\n'"$GOOD"$'ICD2RAM=1-1,2-2,3-3,4-4\nICD2RAM=5-5\n'
ini icd_rom_five 1 '(919) Too many ROM ranges specified for icd for chip C1' "" $'ARCH=PIC18\n'"$GOOD"$'ICD2ROM=1-1,2-2,3-3,4-4,5-5\n'
ini icd_four 0 "" "chip${T}icd2rom 4-4" $'ARCH=PIC18\n'"$GOOD"$'ICD2ROM=1-1,2-2,3-3,4-4\n'
ini flash_ew 0 "" "chip${T}flash 40,0" $'ARCH=PIC18\n'"$GOOD"$'FLASH_EW=40,30\n'
ini periph 0 "" "chip${T}periph usbmodule1 400-4FF" $'ARCH=PIC18\n'"$GOOD"$'PERIPH=usbmodule1@400-4FF\n'
ini section_replaces 0 "" "chip${T}family OWN" $'ARCH=PIC18\nFAMILY=DEF\nFAMILY=DEF2\n'"$GOOD"$'FAMILY=OWN\n'
long=$(printf 'F%.0s' {1..400})
ini long_line 0 "" "chip${T}family $long" $'ARCH=PIC18\n'"$GOOD"'FAMILY='"$long"$'\n'
ini not_present 1 '(922) chip "C9" not present in chipinfo file' "" $'ARCH=PIC18\n'"$GOOD" --chip=C9 x.c
ini suffix_two 1 '(922) chip "52" not present' "" $'ARCH=PIC18\n[F452]\nROMSIZE=1\n[LF452]\nROMSIZE=1\n[52]\nROMSIZE=1\n' --chip=52 x.c
ini suffix_one 0 "" "chip${T}name 18F452" $'ARCH=PIC18\n[18F452]\nROMSIZE=8000\nRAMSIZE=600\nCOMMON=0-7F\n[X]\nBOGUS=1\n' --chip=452 --dump x.c
ini other_sections_skipped 0 "" "chip${T}name C1" $'ARCH=PIC18\n[X]\nBOGUS=1\n'"$GOOD" --chip=C1 --dump x.c
ini chipinfo_checks 1 '(1015) missing "COMMON" specification' "A:100:100" $'ARCH=PIC18\n[A]\nROMSIZE=100\nRAMSIZE=100\nCOMMON=0-5F\n[B]\nROMSIZE=100\nRAMSIZE=100\n' --chipinfo

# The chip's errata are the --errata defaults; a list adjusts or replaces them.
E=$'ARCH=PIC18\n'"$GOOD"$'ERRATA=LFSR,4000;reset\n'
ini errata_defaults 0 "Employing C1 errata work-arounds:" "option${T}--errata${T}0x15" "$E"
check_contains "errata_defaults: item" "$dir/err.txt" " * LFSR instruction memory corruption"
ini errata_minus 0 "" "option${T}--errata${T}0x11" "$E" --chip=C1 --dump x.c --errata=-lfsr -Q
ini errata_replace 0 "" "option${T}--errata${T}0x20" "$E" --chip=C1 --dump x.c --errata=bsr15 -Q

# The shipped file: the chip data's validator finds no rule broken.
if python3 "$QUIL18_SOURCE/driver/tests/validate_ini.py" "$QUIL18_SOURCE/dat/quil-18.ini" >out.txt; then :; else
  echo "FAIL validate_ini"; cat out.txt; fail=1
fi
exit $fail
