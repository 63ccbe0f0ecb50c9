// Fuzz target: any bytes as the SDB file of a module (written to fuzz.sdb in
// the target's own folder, beside the fuzz.obj a symbol file names), then the
// debug writers that walk the scope tree (PIC COFF, COFF, ICOFF, extended
// OMF-51, OMF-51, Holtek DBG) with a class list and a processor, as the
// compiler driver runs them. A fatal message ends one input, never the
// process; nothing may read outside the input or crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_folder.h"
#include "fuzz_support.h"

void prog_exit(int) { longjmp(fuzz_env, 1); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz_write_file("fuzz.sdb", data, size).empty()) return 0;
  static const std::string sym =
      "_main 4 0 CODE\n_x 80 0 RAM\n__end_of_main 10 0 CODE\n??_main 0 0 COMRAM\n?_main 2 0 COMRAM\n"
      "%segments\ntext 0 13 CODE 0\nbss 80 94 RAM 80\n%locals\n" + fuzz_path("fuzz.obj") +
      "\nloop 6 0 CODE\nfuzz.c\n5 4 0 CODE\n7 8 0 CODE\n";
  static const int formats[] = {8, 9, 10, 3, 4, 13};
  for (int number : formats) {
    if (setjmp(fuzz_env) != 0) continue;
    fuzz_reset();
    snprintf(run.processor, sizeof run.processor, "%s", "18F452");
    run.processor_tokens = {"452F", "PIC18"};
    run.classes = {"CODE"};
    src_file in;
    src_init(&in, "fuzz.sym", reinterpret_cast<const uint8_t*>(sym.data()), sym.size());
    symfile_read(&in);
    const uint8_t hex[] = {1, 2, 3, 4, 5, 6, 7, 8};
    model_add_data(0, sizeof hex, hex, 0);
    model_finish();
    if (fuzz_null()) format_get(number)->write(fuzz_null(), "/dev/null");
  }
  return 0;
}
