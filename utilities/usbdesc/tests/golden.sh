#!/usr/bin/env bash
# The C source written for a .usb file with two devices (configurations,
# interfaces, endpoints, a DFU function descriptor, strings shared between
# keywords, a top-level serial) is the golden file byte for byte; the host
# C compiler compiles it with a program that walks the tables and checks
# what USB requires of them; premac and parsel compile it without a message.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/runtime/tests/passes.sh"
here=$QUIL18_SOURCE/utilities/usbdesc/tests
cp "$here/two_devices.usb" "$dir/"
expect_status "compile" 0 "" "$QUIL18_STAGE/bin/usbdesc" "$dir/two_devices.usb"
if ! cmp -s "$here/two_devices.c" "$dir/two_devices.c"; then
  echo "FAIL golden output differs"; diff "$here/two_devices.c" "$dir/two_devices.c" | head -20; fail=1
fi
if command -v gcc >/dev/null; then
  # mvusb.h alone, so that the host compiler keeps its own headers
  mkdir -p "$dir/usb_include" && cp "$QUIL18_STAGE/include/mvusb.h" "$dir/usb_include/"
  cp "$here/check_tables.c" "$dir/"   # beside the output it includes
  if gcc -std=c99 -Wall -Werror -Wno-unused-variable -I"$dir" -I"$dir/usb_include" \
       -o "$dir/check" "$dir/check_tables.c" 2>"$dir/gcc.txt"; then
    "$dir/check" || fail=1
  else
    echo "FAIL host gcc"; cat "$dir/gcc.txt"; fail=1
  fi
else
  echo "FAIL host gcc missing"; fail=1
fi
compile_c "$dir/two_devices.c" "$dir/two_devices.parsel" "-D_18F4550"
check "parsel messages" "" "$(cat "$dir/messages")"
exit $fail
