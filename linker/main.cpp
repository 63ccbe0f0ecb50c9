// bindle: the linker. Joins relocatable objects and the needed modules of
// object libraries into one object placed in the chip's memory, with a map,
// a symbol file and final assembler listings.
#include <cstring>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"
#include "os.h"
#include "prog.h"

void prog_exit(int status) {
  if (status) outputs_abandon();
  os_exit(status);
}

namespace {

// Checks that need every option; the default output name.
void options_check(int first, int argc) {
  if (opt.is_binary && (opt.relocatable || opt.keep_relocs || opt.keep_relocs_high)) msg_report(MSG_BINARY_WITH_R);
  if (first >= argc) msg_report(MSG_USAGE);
  if (!opt.output) opt.output = opt.is_binary ? "l.bin" : "l.obj";
}

// The unnamed absolute psect holds the symbols that have no psect.
void absolute_psect_make() {
  L.abs_psect = sym_enter("", EF_PSECT | EF_GLOBAL | EF_ABS | EF_ABS_ADDR);
}

}  // namespace

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "bindle", "linker", PROG_PROMPT);
  symtab_init();
  int first = options_read(argc, argv);        // options (a bad one is counted; the link goes on)
  options_check(first, argc);
  output_open();                               // map (the object and symbol file go out at the end)
  map_banner();
  absolute_psect_make();
  for (const char* u : opt.undefines) sym_enter(u, EF_GLOBAL);
  inputs_load(first, argc, argv);              // every input into memory
  passes_run();                                // passes 0, 1, 2, reporting every error
  if (msg_failed()) {                          // the map shows what the link did; nothing else stays
    outputs_abandon();
    return 1;
  }
  outputs_commit();
  return msg_failed() ? 1 : 0;
}
