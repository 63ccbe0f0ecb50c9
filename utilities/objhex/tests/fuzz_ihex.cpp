// Fuzz target: the Intel HEX reader never reads outside its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ihex.h"

void prog_exit(int status) { exit(status); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ihex_reader r;
  ihex_reader_init(&r, data, size);
  ihex_record rec;
  while (ihex_read_header(&r, &rec) == IHEX_OK && ihex_read_body(&r, &rec) == IHEX_OK) {
  }
  return 0;
}
