// libFuzzer target: arbitrary bytes as a .usb file, read, finished and
// written as C. Messages are silenced; the state is reset before each input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_folder.h"
#include "msg.h"
#include "usbdesc.h"

void prog_exit(int) {}

static void quiet(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_reset_for_test();
  msg_set_sink(quiet);
  msg_set_emax(1000000);
  std::string path = fuzz_write_file("fuzz.usb", data, size);
  if (path.empty()) return 0;
  usb_file f;
  if (usb_read(path.c_str(), &f)) {
    usb_finish(&f);
    std::string text = usb_write(f);
    (void)text;
  }
  return 0;
}
