// Fuzz target: any bytes as Intel HEX, S-records, TI-TXT, COD and a P&E map
// file: every check, read and dump, the post-processing and every writer.
// Nothing may read outside the input or crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"

void prog_exit(int) { longjmp(fuzz_env, 1); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int formats[] = {2, 5, 6, 7, 11, 15};   // P&E, Intel HEX, Motorola HEX, COD, ELF, TI-TXT
  for (int number : formats) {
    if (setjmp(fuzz_env) == 0) {
      fuzz_reset();
      fuzz_check_read_dump(format_get(number), data, size);
      fuzz_write_all();
    }
  }
  return 0;
}
