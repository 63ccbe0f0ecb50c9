// usbdesc: the USB descriptor compiler on its own (the driver runs the same
// translation for each .usb input).
//
//   usbdesc [common options] <input.usb> [<output.c>]
//
// Without an output name the C file takes the input's name with ".c".
#include <cstdio>
#include <string>

#include "msg.h"
#include "os.h"
#include "prog.h"
#include "usbdesc.h"

void prog_exit(int status) { os_exit(status); }

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "usbdesc", "usbdesc", 0);
  if (argc < 2 || argc > 3) {
    fputs("usage: usbdesc <input.usb> [<output.c>]\n", stderr);
    prog_exit(1);
  }
  std::string out;
  if (argc == 3) {
    out = argv[2];
  } else {
    out = argv[1];
    size_t dot = out.find_last_of('.'), slash = out.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) out.resize(dot);
    out += ".c";
  }
  bool ok = usb_compile(argv[1], out.c_str());
  prog_exit(ok && !msg_failed() ? 0 : 1);
  return 0;
}
