// Fuzz target: any bytes as an object module, linked
// with placement options like the driver's. A fatal message ends one input
// (through prog_exit), never the process; nothing may crash or read outside
// the input.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bindle.h"
#include "fuzz_folder.h"
#include "msg.h"

namespace {
jmp_buf env;
void quiet(const char*) {}
bool ready = false;
}  // namespace

void prog_exit(int) { longjmp(env, 1); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ready) {
    msg_set_sink(quiet);
    ready = true;
  }
  static std::string path = fuzz_path("fuzz.obj");
  if (fuzz_write_file("fuzz.obj", data, size).empty()) return 0;
  static char* argv[] = {const_cast<char*>("bindle"), const_cast<char*>("-ACODE=0-7FFFh,8000h-0FFFFh-10FFFh"),
                         const_cast<char*>("-ARAM=080h-0FFh,100h-1FFhx2"), const_cast<char*>("-Ptext=0,data"),
                         const_cast<char*>("-Pbss=RAM"), const_cast<char*>("-H+/dev/null"), path.data(), nullptr};
  if (setjmp(env) == 0) {
    link_reset();
    msg_set_emax(1000000);
    int argc = 7;
    int first = options_read(argc, argv);
    opt.output = "/dev/null";
    sym_enter("", EF_PSECT | EF_GLOBAL | EF_ABS | EF_ABS_ADDR);
    L.abs_psect = sym_find("", EF_PSECT);
    inputs_load(first, argc, argv);
    passes_run();
  }
  return 0;
}
