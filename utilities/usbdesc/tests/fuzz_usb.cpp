// libFuzzer target: arbitrary bytes as a .usb file, read, finished and
// written as C. Messages are silenced; the state is reset before each input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "msg.h"
#include "usbdesc.h"

void prog_exit(int) {}

static void quiet(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_reset_for_test();
  msg_set_sink(quiet);
  msg_set_emax(1000000);
  char path[] = "/tmp/fuzz_usb_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size)) size = 0;
  close(fd);
  usb_file f;
  if (usb_read(path, &f)) {
    usb_finish(&f);
    std::string text = usb_write(f);
    (void)text;
  }
  unlink(path);
  return 0;
}
