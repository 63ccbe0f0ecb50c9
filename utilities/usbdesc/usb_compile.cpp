// The whole translation of one .usb file into C: nothing is written when the
// input cannot be read or errors were counted, and the C file appears only
// whole (written to a temporary beside it and renamed).
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "usbdesc.h"

bool usb_compile(const char* in, const char* out) {
  usb_file f;
  uint32_t errors = msg_error_count();
  if (!usb_read(in, &f)) return false;
  if (msg_error_count() != errors) return false;
  usb_finish(&f);
  std::string text = usb_write(f);
  os_out_file o;
  if (!os_out_open(&o, out, true)) {
    msg_report(MSG_USB_CANT_OPEN, "USB output", out);
    return false;
  }
  bool ok = fwrite(text.data(), 1, text.size(), o.stream) == text.size();
  if (!ok || !os_out_commit(&o)) {
    if (ok) msg_report(MSG_USB_CANT_OPEN, "USB output", out);
    else {
      os_out_abandon(&o);
      msg_report(MSG_USB_CANT_OPEN, "USB output", out);
    }
    return false;
  }
  return true;
}
