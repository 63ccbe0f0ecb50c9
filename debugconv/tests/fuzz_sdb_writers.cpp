// Fuzz target: any bytes as the SDB file of a module (written to fuzz.sdb
// beside a symbol file that names it), then the debug writers that walk the
// scope tree (PIC COFF, COFF, ICOFF, extended OMF-51, OMF-51, Holtek DBG)
// with a class list and a processor, as the compiler driver runs them.
// A fatal message ends one input, never the process; nothing may read
// outside the input or crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "fuzz_support.h"

void prog_exit(int) { longjmp(fuzz_env, 1); }

namespace {
char folder[] = "/tmp/fuzz_vantrel_sdbXXXXXX";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    if (!mkdtemp(folder) || chdir(folder) != 0) abort();
    ready = true;
  }
  FILE* f = fopen("fuzz.sdb", "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  static const uint8_t sym[] =
      "_main 4 0 CODE\n_x 80 0 RAM\n__end_of_main 10 0 CODE\n??_main 0 0 COMRAM\n?_main 2 0 COMRAM\n"
      "%segments\ntext 0 13 CODE 0\nbss 80 94 RAM 80\n%locals\nfuzz.obj\nloop 6 0 CODE\nfuzz.c\n5 4 0 CODE\n7 8 0 CODE\n";
  static const int formats[] = {8, 9, 10, 3, 4, 13};
  for (int number : formats) {
    if (setjmp(fuzz_env) != 0) continue;
    fuzz_reset();
    snprintf(run.processor, sizeof run.processor, "%s", "18F452");
    run.processor_tokens = {"452F", "PIC18"};
    run.classes = {"CODE"};
    src_file in;
    src_init(&in, "fuzz.sym", sym, sizeof sym - 1);
    symfile_read(&in);
    const uint8_t hex[] = {1, 2, 3, 4, 5, 6, 7, 8};
    model_add_data(0, sizeof hex, hex, 0);
    model_finish();
    if (fuzz_null()) format_get(number)->write(fuzz_null(), "/dev/null");
  }
  return 0;
}
