// Fuzz target: any bytes as the linker's symbol file, and as the SDB file
// of the module it names (the input is written to fuzz.sdb beside a symbol
// file whose module line is fuzz.obj): the check, the readers, the scope
// tree print, the post-processing and every writer. A fatal message ends
// one input, never the process; nothing may read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "fuzz_support.h"

void prog_exit(int) { longjmp(fuzz_env, 1); }

namespace {
char folder[] = "/tmp/fuzz_vantrelXXXXXX";
bool write_file(const char* name, const uint8_t* data, size_t size) {
  FILE* f = fopen(name, "wb");
  if (!f) return false;
  fwrite(data, 1, size, f);
  fclose(f);
  return true;
}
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
  static bool ready = false;
  if (!ready) {
    if (!mkdtemp(folder) || chdir(folder) != 0) abort();
    ready = true;
  }
  // The bytes as a symbol file.
  read_symbol_file(data, size, "");
  // The bytes as an SDB file, with and without a processor name.
  static const uint8_t sym[] = "%locals\nfuzz.obj\n_x 10 0 RAM\n";
  if (!write_file("fuzz.sdb", data, size)) return 0;
  read_symbol_file(sym, sizeof sym - 1, "18F452");
  read_symbol_file(sym, sizeof sym - 1, "");
  return 0;
}
