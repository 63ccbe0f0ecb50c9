// libFuzzer target: the input is a C source file. It runs through the whole
// preprocessor (tokenizer, directives, macro expansion, #if evaluator) with
// the output thrown away and #include finding nothing. Fatal messages come
// back here through prog_exit.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "msg.h"
#include "premac.h"

namespace {
jmp_buf fatal_exit;
FILE* null_output = nullptr;
void discard(const char*) {}
}  // namespace

void prog_exit(int) { longjmp(fatal_exit, 1); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!null_output) {
    const char* source = getenv("QUIL18_SOURCE");
    if (source) msg_open((std::string(source) + "/dat/en_msgs.txt").c_str());
    msg_set_sink(discard);
    msg_set_emax(1 << 30);
    null_output = fopen("/dev/null", "w");
  }
  if (setjmp(fatal_exit) == 0) {
    pp_reset();
    in_install_messages();
    pp_dir.no_includes = true;
    pp_out.f = null_output;
    mac_define_builtin("__LINE__", MAC_LINE);
    mac_define_builtin("__FILE__", MAC_FILE);
    in_push_file("fuzz.c", "fuzz.c", data, size);
    pp_process();
    out_finish();
  }
  return 0;
}
