// lisker: copies a text file (a C source) to its output with every line
// numbered and tabs expanded, for printed listings.
//
//   lisker [-T<n>] [-W<n>[!]] [--disl=<list>] [common options] [input [output]]
//
// Without an input the listing reads standard input; without an output it
// writes standard output. A named output is written beside its final name
// and renamed over it when the listing is complete.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "listing.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "prog.h"

namespace {

// The settings of the command line.
struct options {
  int tab_width = 8;                 // -T
  const char* input = nullptr;       // first operand; standard input when absent
  const char* output = nullptr;      // second operand; standard output when absent
};

os_out_file the_output;              // the named output while it is being written

}  // namespace

void prog_exit(int status) {
  if (the_output.stream) os_out_abandon(&the_output);
  os_exit(status);
}

// Option errors end the run with status -1.
[[noreturn]] static void option_failure(int number, const char* arg) {
  if (arg)
    msg_report(number, arg);
  else
    msg_report(number);
  prog_exit(-1);
  os_exit(-1);
}

// -T<n>: the tab width, a decimal number from 1 to 64.
static int tab_option(const char* text) {
  char* end = nullptr;
  errno = 0;
  long n = strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE) option_failure(MSG_BAD_TAB_ARG, nullptr);
  if (n < 1 || n > 64) option_failure(MSG_TAB_RANGE, nullptr);
  return static_cast<int>(n);
}

// -W<n>[!]: the warning level; a '!' anywhere makes warnings count as failures.
static void warn_option(const char* arg) {
  msg_set_warn_level(atoi(arg + 2));
  if (strchr(arg, '!')) msg_set_warnings_fail(true);
}

static void parse_options(int argc, char** argv, options* o) {
  int operands = 0;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (a[0] != '-' || a[1] == '\0') {
      if (operands == 0) o->input = a;
      if (operands == 1) o->output = a;
      operands++;
    } else if (strncmp(a, "--disl=", 7) == 0) {
      msg_disable(a + 7);
    } else if (a[1] == 'T' || a[1] == 't') {
      o->tab_width = tab_option(a + 2);
    } else if (a[1] == 'W' || a[1] == 'w') {
      warn_option(a);
    } else {
      option_failure(MSG_UNKNOWN_OPTION, a);
    }
  }
}

static FILE* open_input(const char* path) {
  if (!path) return stdin;
  errno = 0;
  FILE* f = os_is_directory(path) ? nullptr : fopen(path, "rb");
  if (!f && !errno) errno = EISDIR;
  if (!f) msg_report(MSG_CANT_OPEN, "input", path);
  msg_set_position(path, nullptr, nullptr, nullptr);
  return f;
}

static FILE* open_output(const char* path, const char* input) {
  if (!path) return stdout;
  if (input && os_same_file(path, input)) msg_report(MSG_OUTPUT_IS_INPUT);
  if (!os_out_open(&the_output, path, false)) msg_report(MSG_CANT_CREATE, "output", path);
  return the_output.stream;
}

static void close_output(const char* path) {
  if (!path) {
    if (!os_stdout_ok()) msg_report(MSG_WRITE_ERROR, "standard output");
    return;
  }
  if (!os_out_commit(&the_output)) msg_report(MSG_WRITE_ERROR, path);
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "lisker", "lisker", 0);
  options o;
  parse_options(argc, argv, &o);            // -T, -W, --disl= and the two operands
  FILE* in = open_input(o.input);           // fatal 141 when it cannot be opened
  FILE* out = open_output(o.output, o.input);   // fatal 378 when it cannot be created
  listing l;
  l.tab_width = o.tab_width;
  l.name = o.input ? o.input : "";
  listing_copy(&l, in, out);                // the numbered, tab-expanded copy
  if (ferror(in)) msg_report(MSG_CANT_OPEN, "input", o.input ? o.input : "-");
  if (in != stdin) fclose(in);
  if (msg_failed()) prog_exit(1);           // no listing of bad input
  close_output(o.output);                   // rename the finished listing into place
  prog_exit(msg_failed() ? 1 : 0);
  return 0;
}
