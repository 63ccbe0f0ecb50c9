#!/usr/bin/env bash
# Every error of the USB descriptor compiler, one row each: the input, the
# message expected; after an error the program fails and writes no C file.
# Then the edge cases: power rounding, shared strings, the custom serial
# entry, the end of input inside a block, and the longest string.
source "$QUIL18_SOURCE/tests/testlib.sh"
usb=$QUIL18_STAGE/bin/usbdesc
# A device whose middle part is $1 (lines separated by |).
device() {
  printf 'DEVICE=d\nPACKETSIZE=64\n%s\nENDDEVICE\n' "$(printf '%s' "$1" | tr '|' '\n')"
}
in_config() { device "CONFIG=c|$1|ENDCONFIG"; }
in_interface() { in_config "INTERFACE=i|$1|ENDINTERFACE"; }
in_endpoint() { in_interface "ENDPOINT=1|$1|ENDENDPOINT"; }
in_function() { in_interface "DFU_FUNCTION|$1|ENDFUNCTION"; }
long127=$(printf 'x%.0s' $(seq 127))

# name @ input (shell expression) @ message
rows=(
  "unknown top-level keyword@printf 'FOO=1\n'@(1235) unknown keyword FOO"
  "keyword of another block@device 'POWER=bus, 100'@(1235) unknown keyword POWER"
  "device packet size@device 'PACKETSIZE=2000'@(1236) invalid argument to PACKETSIZE: must be <= 1024"
  "endpoint packet size@in_endpoint 'PACKETSIZE=1025'@(1236) invalid argument to PACKETSIZE: must be <= 1024"
  "wakeup@in_config 'WAKEUP=maybe'@(1236) invalid argument to WAKEUP: expected \"yes\" or \"no\""
  "function flag@in_function 'UPLOAD=1'@(1236) invalid argument to UPLOAD: expected \"yes\" or \"no\""
  "usb version@device 'USB=two'@(1236) invalid argument to USB: expected version number"
  "dfu version@in_function 'VERSION=1'@(1236) invalid argument to VERSION: expected version number"
  "empty class@device 'CLASS='@(1236) invalid argument to CLASS: "
  "direction@in_endpoint 'DIR=sideways'@(1236) invalid argument to DIR: expected \"in\" or \"out\""
  "type@in_endpoint 'TYPE=fast'@(1236) invalid argument to TYPE: "
  "interval@in_endpoint 'INTERVAL=256'@(1236) invalid argument to INTERVAL: must be <= 255"
  "transfer above the packet size@in_function 'TRANSFER=65'@(1236) invalid argument to TRANSFER: "
  "no current@in_config 'POWER=bus, 0'@(1236) invalid argument to POWER: expected current draw in mA > 0"
  "no supply@in_config 'POWER=mains, 100'@(1236) invalid argument to POWER: expected \"bus\" or \"self\""
  "current beyond a byte@in_config 'POWER=self, 512'@(1236) invalid argument to POWER: must be <= 510"
  "endpoint 0@in_interface 'ENDPOINT=0|ENDENDPOINT'@(1237) endpoint 0 is pre-defined"
  "endpoint 16@in_interface 'ENDPOINT=16|ENDENDPOINT'@(1236) invalid argument to ENDPOINT: must be <= 15"
  "not a number@device 'VID=abc'@(1236) invalid argument to VID: expected a number"
  "string of 127 characters@device \"PRODUCT=\$long127\"@(1236) invalid argument to PRODUCT: string longer than 126 characters"
)
for row in "${rows[@]}"; do
  IFS="@" read -r name input message <<<"$row"
  rm -f "$dir/t.c"
  eval "$input" >"$dir/t.usb"
  expect_status "$name" 1 "$message" "$usb" "$dir/t.usb" "$dir/t.c"
  [ -e "$dir/t.c" ] && { echo "FAIL $name: C file written"; fail=1; }
  check_contains "$name: position" "$dir/err.txt" "t.usb: "
done

# 140: the input cannot be read; the output cannot be written.
expect_status "missing input" 1 '(140) can'"'"'t open USB file "'"$dir"'/none.usb"' "$usb" "$dir/none.usb" "$dir/none.c"
device '' >"$dir/ok.usb"
expect_status "unwritable output" 1 '(140) can'"'"'t open USB output file "'"$dir"'/no/such/folder.c"' \
  "$usb" "$dir/ok.usb" "$dir/no/such/folder.c"

# Edge cases: 100 mA bus and 99 mA self both give 50 units; PRODUCT and a
# configuration name share a string; without any serial the strings table
# ends with 0, counted; the input ends inside an endpoint.
printf 'DEVICE=e\nPRODUCT=Same\nCONFIG=Same\nPOWER=bus, 100\nENDCONFIG\nCONFIG=Two\nPOWER=self, 99\nINTERFACE=i\nENDPOINT=2\nDIR=in\n' >"$dir/e.usb"
expect_status "edge cases" 0 "" "$usb" "$dir/e.usb" "$dir/e.c"
check_contains "edge cases" "$dir/e.c" $'\t\t0x32,\t\t// power=100mA\n' $'\t\t1,\t\t// configuration name: "Same"' \
  $'\t1,\t\t\t// product: "Same"' $'\t4,\t\t\t// Custom serial' $'\t0,\n};' $'\te_conf_sizes,\t2, 5,' \
  $'\t\t\t\t0x82,\t\t// Endpoint number (in)'
check "power units" 2 "$(grep -c $'\t\t0x32,\t\t// power=100mA' "$dir/e.c")"
# 126 characters fit: the length byte is 254.
long126=$(printf 'y%.0s' $(seq 126))
device "PRODUCT=$long126" >"$dir/l.usb"
expect_status "126 characters" 0 "" "$usb" "$dir/l.usb" "$dir/l.c"
check_contains "126 characters" "$dir/l.c" $'\t254, 3, 121, 0,'
exit $fail
