// libFuzzer target: arbitrary bytes read as one intermediate-code module
// (and, scrambled, as a library module), then lowered with the call graph
// built. Fatal messages end the run through prog_exit, which jumps back
// here; the state is reset before each input.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "coriant.h"
#include "msg.h"

static jmp_buf back;

void prog_exit(int) { longjmp(back, 1); }

static void quiet(const char*) {}

static void reset() {
  msg_reset_for_test();
  msg_set_sink(quiet);
  msg_set_emax(1000);
  program_reset();
  label_reset();
  lowering_reset();
  reader_reset();
  sym_reset();
  decls_reset();
  sym_install_base_types(false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* sink = fopen("/dev/null", "w");
  reset();
  reader_init(sink);
  if (setjmp(back) == 0) {
    input_source src;
    src.text = data;
    src.length = size;
    src.budget = (int64_t)size;
    src.is_scrambled = size > 0 && (data[0] & 1);
    read_module(&src);
    reader_finish();
    mark_used_symbols();
    if (!msg_failed()) program_analyse();
  }
  return 0;
}
