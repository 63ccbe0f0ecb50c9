// parsel: the C parser. Reads one preprocessed C source and writes one module
// of intermediate code for the code generator: the header line, the records
// that go straight to the output, the spooled declarations and code in
// source order, and the string literals the code uses.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "parsel.h"
#include "prog.h"

void prog_exit(int status) {
  out_cleanup();
  os_exit(status);
}

namespace {

// --edf= here, so that a message file that cannot be opened is only noted.
void early_message_file(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (strncmp(argv[i], "--edf=", 6) != 0) continue;
    if (!msg_open(argv[i] + 6)) fprintf(stderr, "Could not open error description file %s\n", argv[i] + 6);
    argv[i] = const_cast<char*>("--disl=");
  }
}

}  // namespace

int main(int argc, char** argv) {
  early_message_file(argc, argv);
  prog_start(&argc, &argv, "parsel", "parser", PROG_PROMPT);
  msg_set_formats("%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s");
  qual_init();
  options_parse(argc, argv);                        // the command line, in order
  if (g_opt.error_format) msg_use_formats(true);
  msg_set_hook(lex_hook);                           // messages point into the current line
  msg_set_echo(lex_echo_line);
  lex_init(stdin, g_opt.input ? g_opt.input : "(stdin)");
  sym_init();
  ic_init();
  out_open_files();                                 // input, output, spools, side files
  out_header();                                     // the version line
  for (int i = 0; i < g_opt.n_g_texts; i++) pragma_line(g_opt.g_texts[i]);   // -G, after the header
  parse_program();                                  // declarations and function bodies
  if (g_opt.dump) sym_dump(stderr);
  out_finish();                                     // spooled code, then the strings
  out_commit();                                     // rename into place, or drop after errors
  int status = msg_failed() ? 1 : 0;
  out_cleanup();
  return status;
}
