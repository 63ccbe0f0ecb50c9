// Fuzz target: any bytes as the three COFF forms. Each input is tried as it
// is and with the magic of each form written over its first two bytes; every
// check, read and dump runs, then the post-processing and the three COFF
// writers (with a class list and a processor, so that they write). Nothing
// may read outside the input or crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_support.h"

void prog_exit(int) { longjmp(fuzz_env, 1); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int formats[] = {8, 9, 10};   // Microchip COFF, COFF, ICOFF
  static const uint8_t magics[][2] = {{0, 0}, {0x40, 0x12}, {0x34, 0x12}, {0x01, 0x50}, {0x01, 0x81}};
  std::vector<uint8_t> bytes(data, data + size);
  for (const auto& magic : magics) {
    if (magic[0] || magic[1]) {
      if (size < 2) continue;
      bytes[0] = magic[0];
      bytes[1] = magic[1];
    }
    for (int number : formats) {
      if (setjmp(fuzz_env) == 0) {
        fuzz_reset();
        fuzz_check_read_dump(format_get(number), bytes.data(), bytes.size(), 2);
        run.classes = {"CODE", "text"};
        snprintf(run.processor, sizeof run.processor, "%s", "18F452");
        run.processor_tokens = {"452F", "PIC18"};
        for (int w : formats)
          if (setjmp(fuzz_env) == 0 && fuzz_null()) format_get(w)->write(fuzz_null(), "/dev/null");
      }
    }
  }
  return 0;
}
