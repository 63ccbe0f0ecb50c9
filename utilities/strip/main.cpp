// dellor: rewrites object files in place so that chosen global symbols
// become local.
//
//   dellor [--disl=<list>] [common options] [-name[,name...]]... [object...]
//
// Every argument before the first object that begins with '-' names symbols
// (split at ','); a symbol matches a name, or '_' followed by it. Without
// objects "l.obj" is rewritten. With no argument at all the arguments are
// read after the prompt "dellor> ".
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "os.h"
#include "prog.h"
#include "strip.h"
#include "xalloc.h"

extern os_out_file strip_output;

void prog_exit(int status) {
  if (strip_output.stream) os_out_abandon(&strip_output);   // the object stays as it was
  os_exit(status);
}

// "-a,b,c": appends a, b and c to the name list (empty names are skipped).
static void add_names(strip_names* s, const char* text) {
  char* copy = xstrdup(text);
  for (char* name = strtok(copy, ","); name; name = strtok(nullptr, ",")) vec_push(s->names, xstrdup(name));
  free(copy);
}

// Options up to the first argument that does not begin with '-'; returns its index.
static int parse_options(int argc, char** argv, strip_names* s) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; i++) {
    if (strncmp(argv[i], "--disl=", 7) == 0)
      msg_disable(argv[i] + 7);
    else
      add_names(s, argv[i] + 1);
  }
  return i;
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "dellor", "dellor", PROG_PROMPT);
  strip_names names;
  names.names = vec_new();
  int first = parse_options(argc, argv, &names);          // --disl= and the symbol names
  if (first == argc) strip_object(&names, "l.obj");       // no object named: the linker's output
  for (int i = first; i < argc; i++) strip_object(&names, argv[i]);
  prog_exit(msg_failed() ? 1 : 0);
  return 0;
}
