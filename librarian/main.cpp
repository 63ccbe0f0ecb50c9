// shelvan: the librarian.
//
//   shelvan [-W<level>[!]] [--dump] [common options] r <library> <file>...
//   shelvan [-W<level>[!]] [--dump] [common options] o <library> <module>...
//
// r writes the library anew: an object library from objects, or, when the
// library's name ends in .lpp, a p-code library from intermediate-code files.
// o rewrites a library with its modules in the order named. The driver puts
// the common pass options (-W, --edf=, --msgdisable=, --emax=) first. The
// hidden --dump prints the directory of the library as it is written.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "prog.h"
#include "shelvan.h"

void prog_exit(int status) {
  if (library_output->stream) os_out_abandon(library_output);   // the old library stays
  os_exit(status);
}

// Options before the command; returns the index of the command.
static int parse_options(int argc, char** argv) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; i++) {
    if (argv[i][1] == 'W' || argv[i][1] == 'w') {
      msg_set_warn_level(atoi(argv[i] + 2));
      if (strchr(argv[i], '!')) msg_set_warnings_fail(true);
    } else if (strcmp(argv[i], "--dump") == 0) {
      library_dump = true;
    } else
      msg_report(MSG_UNKNOWN_OPTION, argv[i]);
  }
  return i;
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "shelvan", "shelvan", 0);
  int cmd = parse_options(argc, argv);                        // -W, --dump and unknown options
  if (msg_failed()) return 1;
  if (argc - cmd < 2 || strlen(argv[cmd]) != 1 || !strchr("rRoO", argv[cmd][0])) msg_report(MSG_USAGE);
  const char* library = argv[cmd + 1];
  bool is_build = argv[cmd][0] == 'r' || argv[cmd][0] == 'R';
  for (int i = cmd + 2; is_build && i < argc; i++)            // a new library never replaces one of its objects
    if (os_same_file(library, argv[i])) msg_report(MSG_OUTPUT_IS_INPUT);
  if (is_build)
    library_build(library, argv + cmd + 2, argc - cmd - 2);   // a new library from the files
  else
    library_reorder(library, argv + cmd + 2, argc - cmd - 2); // the modules in the order named
  if (!os_stdout_ok()) msg_report(MSG_WRITE_ERROR, "standard output");   // --dump
  prog_exit(msg_failed() ? 1 : 0);
  return 0;
}
