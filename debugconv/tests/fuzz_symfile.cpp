// Fuzz target: any bytes as the linker's symbol file, and as the SDB file
// of the module it names (the input is written to fuzz.sdb in the target's own
// folder, beside the fuzz.obj a symbol file's module line names): the check,
// the readers, the scope tree print, the post-processing and every writer. A
// fatal message ends one input, never the process; nothing may read outside
// the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_folder.h"
#include "fuzz_support.h"

void prog_exit(int) { longjmp(fuzz_env, 1); }

namespace {
void read_symbol_file(const uint8_t* data, size_t size, const char* processor) {
  if (setjmp(fuzz_env) != 0) return;
  fuzz_reset();
  snprintf(run.processor, sizeof run.processor, "%s", processor);
  run.fake_blocks = processor[0] != 0;
  src_file in;
  src_init(&in, "fuzz.sym", data, size);
  symfile_check(&in);
  in.pos = 0;
  symfile_read(&in);
  if (fuzz_null()) scope_print(fuzz_null());
  model_finish();
  fuzz_write_all();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes as a symbol file.
  read_symbol_file(data, size, "");
  // The bytes as an SDB file, with and without a processor name.
  static const std::string sym = "%locals\n" + fuzz_path("fuzz.obj") + "\n_x 10 0 RAM\n";
  if (fuzz_write_file("fuzz.sdb", data, size).empty()) return 0;
  const uint8_t* text = reinterpret_cast<const uint8_t*>(sym.data());
  read_symbol_file(text, sym.size(), "18F452");
  read_symbol_file(text, sym.size(), "");
  return 0;
}
