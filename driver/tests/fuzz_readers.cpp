// Fuzz target: any bytes as one of the files the driver reads, chosen by the
// first byte: an object file, an object library, the chip configuration
// file, the linker's symbol file or its map file. A fatal message ends one
// input (through prog_exit), never the process; nothing may crash or read
// outside the input.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "msg.h"

namespace {
jmp_buf env;
void quiet(const char*) {}
}  // namespace

void prog_exit(int) { longjmp(env, 1); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    msg_set_sink(quiet);
    ready = true;
  }
  if (size < 1) return 0;
  static const char* const names[] = {"/tmp/fuzz_quil18.obj", "/tmp/fuzz_quil18.lib", "/tmp/fuzz_quil18.ini",
                                      "/tmp/fuzz_quil18.sym", "/tmp/fuzz_quil18.map"};
  int which = data[0] % 5;
  FILE* f = fopen(names[which], "wb");
  if (!f) return 0;
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);
  if (setjmp(env) == 0) {
    drv.spaces = nullptr;
    memory_reset();
    switch (which) {
      case 0: case 1:
        drv.objects = {names[which]};
        objects_read();
        break;
      case 2: chip_find(names[which], "C1"); break;
      case 3: symt_reset(); symt_read(names[which], ""); symt_release(); break;
      default: map_read(names[which]); break;
    }
  }
  return 0;
}
