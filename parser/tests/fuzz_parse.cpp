// Fuzz target: any bytes as preprocessed C, through the lexer, the pragmas,
// the declarations and the record writer. A fatal message ends one input
// (through prog_exit), never the process; nothing may crash or read out of
// bounds.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_folder.h"
#include "msg.h"
#include "parsel.h"

namespace {
jmp_buf env;
void quiet(const char*) {}
}  // namespace

void prog_exit(int) { longjmp(env, 1); }

// Frees what the input before built, a fatal message's leftovers included;
// run before each input and after it, so that nothing is held at exit.
static void reset_all() {
  lex_reset();
  sym_reset();
  node_reset();
  decl_reset();
  init_reset();
  out_reset();
  ic_reset();
  pragma_reset();
  expr_reset();
  stmt_reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    msg_set_sink(quiet);
    msg_set_emax(1000000);
    ready = true;
  }
  reset_all();
  g_opt = options();
  g_opt.bit_keyword = true;
  g_opt.int24 = true;
  qual_init();
  static const char* const quals[] = {"N,near", "Fu,far", "I,interrupt", "S,persistent", "X,bank1", "s,__sfr"};
  for (const char* q : quals) qual_define(q);
  std::string path = fuzz_write_file("fuzz.pre", data, size);
  FILE* in = path.empty() ? nullptr : fopen(path.c_str(), "rb");
  FILE* out = fopen("/dev/null", "w");
  if (!in || !out) {
    if (in) fclose(in);
    if (out) fclose(out);
    return 0;
  }
  g_out = g_code = out;
  if (setjmp(env) == 0) {
    lex_init(in, "fuzz.c");
    parse_program();
  }
  fclose(in);
  fclose(out);
  g_out = g_code = nullptr;
  reset_all();
  return 0;
}
