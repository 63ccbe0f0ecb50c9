// Fuzz target: any bytes as OMF-51, extended OMF-51, UBROF, Holtek DBG and TSK: check, read, dump, the
// post-processing and every writer. Each input is tried as it is and with
// the first byte of a module header, a UBROF file, a DBG header and a TSK
// file over its first byte. Nothing may read outside the input or
// crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz_support.h"

void prog_exit(int) { longjmp(fuzz_env, 1); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int formats[] = {3, 4, 12, 13, 14};   // extended OMF-51, OMF-51, UBROF, DBG, TSK
  std::vector<uint8_t> bytes(data, data + size);
  for (uint8_t first : {0x00, 0x02, 0xA5, 0x4A, 0x48}) {
    if (first) {
      if (!size) break;
      bytes[0] = first;
    }
    for (int number : formats) {
      if (setjmp(fuzz_env) == 0) {
        fuzz_reset();
        fuzz_check_read_dump(format_get(number), bytes.data(), bytes.size());
        if (vec_size(model.data) || vec_size(model.symbols) || vec_size(model.files)) fuzz_write_all();
      }
    }
  }
  return 0;
}
