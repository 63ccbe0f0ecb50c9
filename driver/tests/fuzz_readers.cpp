// Fuzz target: any bytes as one of the files the driver reads, chosen by the
// first byte: an object file, an object library, the chip configuration
// file, the linker's symbol file or its map file. A fatal message ends one
// input (through prog_exit), never the process; nothing may crash or read
// outside the input, and each input's tables are freed before the next.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "fuzz_folder.h"
#include "msg.h"

namespace {
jmp_buf env;
void quiet(const char*) {}

// Everything one input may have built, a fatal message's leftovers included.
void release() {
  objects_reset();
  chip_reset();
  symt_release();
  map_reset();
  drv.objects.clear();
  drv.called_from_assembly.clear();
  drv.function_calls.clear();
  drv.function_sizes.clear();
}
}  // namespace

void prog_exit(int) { longjmp(env, 1); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    msg_set_sink(quiet);
    ready = true;
  }
  if (size < 1) return 0;
  static const char* const names[] = {"fuzz.obj", "fuzz.lib", "fuzz.ini", "fuzz.sym", "fuzz.map"};
  int which = data[0] % 5;
  static std::string path;
  path = fuzz_write_file(names[which], data + 1, size - 1);
  if (path.empty()) return 0;
  if (setjmp(env) == 0) {
    memory_reset();
    switch (which) {
      case 0: case 1:
        drv.objects = {path};
        objects_read();
        break;
      case 2: delete chip_find(path.c_str(), "C1"); break;
      case 3: symt_reset(); symt_read(path.c_str(), ""); break;
      default: map_read(path.c_str()); break;
    }
  }
  release();
  return 0;
}
