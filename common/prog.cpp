// How every program starts. Arguments come from the command line, from an
// argument file ("@file" as the only argument), or, for a pass started with
// none, from the console after the prompt "%s> ". The shared long options are
// handled here once: --ver prints the version block, --edf= loads a message
// file (one that cannot be opened is said and the run goes on), --emax= sets the error limit, --msgdisable= disables messages.
#include "prog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "getargs.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "registry.h"
#include "xalloc.h"

namespace {
const char* the_name = "";
const char* the_component = "";
bool emax_given = false;
}  // namespace

bool prog_emax_given() { return emax_given; }

const char* prog_name() { return the_name; }
const char* prog_component() { return the_component; }

static bool has_prefix(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

bool prog_common_option(const char* arg) {
  if (has_prefix(arg, "--edf=")) {
    // A message file that cannot be opened is said once; the program goes
    // on with the file of its installation.
    if (!msg_open(arg + 6)) msg_print("Could not open error description file %s\n", arg + 6);
    return true;
  }
  if (has_prefix(arg, "--emax=")) {
    msg_set_emax(atoi(arg + 7));
    emax_given = true;
    return true;
  }
  if (has_prefix(arg, "--msgdisable=")) {
    msg_disable(arg + 13);
    return true;
  }
  return false;
}

// Replaces argv by the words of an argument file, or of the console.
static void read_argument_words(int* argc, char*** argv, const char* file) {
  if (file && !freopen(file, "r", stdin)) {
    msg_report(MSG_CANT_OPEN, "command", file);
    msg_exit(1);
  }
  char** words = getargs(nullptr, the_name);
  free(words[0]);
  words[0] = (*argv)[0];
  *argv = words;
  *argc = getargs_count;
}

void prog_start(int* argc, char*** argv, const char* name, const char* component, unsigned flags) {
  the_name = name;
  the_component = component;
  os_catch_signals(-1);   // a program ended by a signal leaves no temporary behind
  msg_set_component(component);
  if (*argc == 2 && (*argv)[1][0] == '@')
    read_argument_words(argc, argv, (*argv)[1] + 1);
  else if (*argc == 1 && (flags & PROG_PROMPT))
    read_argument_words(argc, argv, nullptr);
  // --edf= first, so that every later message comes from the chosen file.
  for (int i = 1; i < *argc; i++)
    if (has_prefix((*argv)[i], "--edf=")) prog_common_option((*argv)[i]);
  msg_init();
  int out = 1;
  for (int i = 1; i < *argc; i++) {
    char* a = (*argv)[i];
    if (!(flags & PROG_OWN_VERSION) && strcmp(a, "--ver") == 0) {
      print_version();
      os_exit(0);
    }
    bool common = has_prefix(a, "--edf=") || prog_common_option(a);
    if (!common || (flags & PROG_KEEP_COMMON)) (*argv)[out++] = a;
  }
  (*argv)[out] = nullptr;
  *argc = out;
}
