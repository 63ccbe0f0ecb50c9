// Fuzz target of the payload reader: the bytes are an installer file. The
// header search, the digest check and, with the first byte odd, the record
// stream read without the digest (which random input never matches) must
// end in a status, never a crash or a read out of bounds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "fuzz_folder.h"
#include "installer.h"

// The exit routine a program of the chain supplies.
void prog_exit(int status) { exit(status); }


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz_path("installer");   // the installer file the input becomes
  // The input stands at the first header offset (the bytes before it a hole),
  // so that short inputs reach the stream.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return 0;
  if (pwrite(fd, data, size, PAYLOAD_FIRST_HEADER) != (ssize_t)size) {
    close(fd);
    return 0;
  }
  payload_status st;
  payload_signature(fd, &st);
  payload_info info;
  if (payload_find(fd, &info) == PL_OK) {
    bool check = size == 0 || !(data[0] & 1);
    if (!check || payload_verify(fd, info) == PL_OK) {
      payload_reader* r = payload_open_stream(fd, info);
      uint32_t len = 0;
      char buf[4096];
      for (int records = 0; r && records < 64 && payload_read_u32(r, &len); records++) {
        while (len > 0) {
          uint32_t n = len < sizeof buf ? len : sizeof buf;
          if (!payload_read_bytes(r, buf, n)) break;
          len -= n;
        }
        if (len) break;
      }
      payload_close(r);
    }
  }
  close(fd);
  return 0;
}
