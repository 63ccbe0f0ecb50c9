#!/usr/bin/env bash
# The descriptor road: a .usb input is translated into C inside the driver
# and that C file is preprocessed and parsed under the .usb file's base name
# (no listing), then compiled with the program. The device descriptors stand
# in the hex file (read back with srec_cat); the descriptor C file is a
# temporary that no run leaves behind; a faulty .usb file stops its own road
# with the descriptor compiler's message, and the run fails.
source "$QUIL18_SOURCE/tests/testlib.sh"
need srec_cat od
Q=$QUIL18_STAGE/bin/quil18
export QUIL18_REGISTRY=$dir/registry TMPDIR=$dir/tmp ASAN_OPTIONS=detect_leaks=0
unset QUIL18_OPTIONS
mkdir -p "$TMPDIR" "$dir/w"
cd "$dir/w"
cp "$QUIL18_SOURCE/utilities/usbdesc/tests/two_devices.usb" .
printf 'void main(void) { for (;;); }\n' >main.c

# The passes the .usb file goes through.
"$Q" -V --noexec --chip=18F452 main.c two_devices.usb >../out.txt 2>&1
check "noexec: status" 0 $?
check "noexec: no listing of the descriptor file" 1 "$(grep -c "^lisker" ../out.txt)"
check_contains "noexec: premac on the descriptor C file" ../out.txt ".c $dir/w/two_devices.pre"
check_contains "noexec: parsel" ../out.txt "$dir/w/two_devices.pre $dir/w/two_devices.parsel"
check_contains "noexec: coriant" ../out.txt "$dir/w/main.parsel $dir/w/two_devices.parsel"
rm -f main.startup.as

# The whole compile: both devices' descriptors reach the hex.
"$Q" -Q --chip=18F452 --output=intel main.c two_devices.usb >../out.txt 2>../err.txt
check "compile: status" 0 $?
check "compile: files left" "main.c main.hex main.hxl main.lst main.obj main.sdb main.startup.as main.sym \
two_devices.usb" "$(ls | tr '\n' ' ' | sed 's/ $//')"
check "compile: temporaries removed" "" "$(ls "$TMPDIR")"
image=$(srec_cat main.hex -intel -o - -binary | od -An -tx1 -v | tr -d '\n')
# logger: 18-byte device descriptor, USB 2.0, class FF/01/02, packet 8, VID 04D8, PID 000C, release 0102
logger="12 01 00 02 ff 01 02 08 d8 04 0c 00 02 01 01 02 03 02"
case $image in *"$logger"*) ;; *) echo "FAIL compile: logger's device descriptor not in the hex"; fail=1 ;; esac
# the language descriptor then the string "Quil Instruments" in UTF-16
quil="04 03 09 04 22 03 51 00 75 00 69 00 6c 00 20 00 49 00"
case $image in *"$quil"*) ;; *) echo "FAIL compile: the string descriptors not in the hex"; fail=1 ;; esac

# A faulty descriptor file: its message, a failed run, nothing compiled from it.
rm -f main.hex two_devices.*
printf 'DEVICE=d\nPACKETSIZE=2000\nENDDEVICE\n' >bad.usb
expect_status "bad descriptor" 1 "(1236) invalid argument to PACKETSIZE: must be <= 1024" \
  "$Q" -Q --chip=18F452 main.c bad.usb
check "bad descriptor: nothing from it" "" "$(ls bad.* main.hex 2>/dev/null | grep -v '^bad.usb$')"
check "bad descriptor: temporaries removed" "" "$(ls "$TMPDIR"; ls | grep q18)"
exit $fail
