// Message numbers of the USB descriptor compiler.
#pragma once

enum : int {
  MSG_USB_CANT_OPEN = 140,        // can't open %s file "%s": %m
  MSG_USB_UNKNOWN_KEYWORD = 1235, // unknown keyword %s
  MSG_USB_BAD_ARGUMENT = 1236,    // invalid argument to %s: %s
  MSG_USB_ENDPOINT_0 = 1237,      // endpoint 0 is pre-defined
};
