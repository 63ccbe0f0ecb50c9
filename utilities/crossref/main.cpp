// scrivet: prints a sorted, paged cross-reference listing from the raw
// cross-reference files that the parser writes.
//
//   scrivet [-F<prefix>] [-H<heading>] [-L<length>] [-O<file>] [-P<width>]
//           [-S<stoplist>] [-X<pattern>] [--disl=<list>] [common options] input...
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crossref.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "prog.h"

namespace {

// The texts scrivet prints outside the message system.
const char* const UNRECOGNIZED = "Unrecognized switch %s\n";
const char* const NO_STOPLIST = "Can't open stoplist file %s\n";
const char* const USAGE = "Usage: scrivet [-Ooutfile] [-Sstoplist] input_file ...\n";

os_out_file the_output;

// One option (letters in either case); unknown ones are reported and skipped.
void option(xref* x, const char* arg) {
  const char* v = arg + 2;
  switch (arg[1]) {
    case 'F': case 'f': x->omit_files.push_back(v); break;
    case 'H': case 'h': x->heading = v; break;
    case 'L': case 'l': x->page_length = atoi(v); break;
    case 'O': case 'o': x->output = v; break;
    case 'P': case 'p': x->page_width = atoi(v); break;
    case 'S': case 's':
      if (!xref_read_stoplist(x, v)) fprintf(stderr, NO_STOPLIST, v);
      break;
    case 'X': case 'x': x->omit_idents.push_back(v); break;
    default:
      if (strncmp(arg, "--disl=", 7) == 0)
        msg_disable(arg + 7);
      else
        fprintf(stderr, UNRECOGNIZED, arg);
  }
}

FILE* open_output(const char* path, const std::vector<const char*>& inputs) {
  if (!path) return stdout;
  for (const char* in : inputs)
    if (os_same_file(path, in)) msg_report(MSG_OUTPUT_IS_INPUT);
  if (!os_out_open(&the_output, path, false)) msg_report(MSG_CANT_OPEN, "output", path);
  return the_output.stream;
}

}  // namespace

void prog_exit(int status) {
  if (the_output.stream) os_out_abandon(&the_output);
  os_exit(status);
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "scrivet", "scrivet", 0);
  static xref x;
  std::vector<const char*> inputs;
  for (int i = 1; i < argc; i++) {                   // options, stop lists, input names
    if (argv[i][0] == '-' && argv[i][1])
      option(&x, argv[i]);
    else
      inputs.push_back(argv[i]);
  }
  if (inputs.empty()) {
    fputs(USAGE, stderr);
    prog_exit(1);
  }
  if (!x.heading) x.heading = inputs[0];
  for (const char* path : inputs) xref_read_file(&x, path);   // the raw cross-reference lines
  msg_set_position(nullptr, nullptr, nullptr, nullptr);
  if (msg_failed()) prog_exit(1);                              // no listing of bad input
  FILE* out = open_output(x.output, inputs);
  xref_print(&x, out);                                         // sorted, paged listing
  if (x.output && !os_out_commit(&the_output)) msg_report(MSG_WRITE_ERROR, x.output);
  if (!os_stdout_ok()) msg_report(MSG_WRITE_ERROR, "standard output");
  prog_exit(msg_failed() ? 1 : 0);
  return 0;
}
