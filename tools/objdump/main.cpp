// objdump18: a developer tool that prints object files and library archives
// (.lib, .lpp) record by record as readable text, for tests and for finding
// out what a file holds.
//
//   objdump18 [-l] file...
//
// A file whose name ends in .lib or .lpp (either case), or any file with -l,
// is read as a library archive; every other file as one object module.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "objdump.h"
#include "os.h"
#include "prog.h"

void prog_exit(int status) { os_exit(status); }

static bool is_library_name(const char* path) {
  size_t n = strlen(path);
  return n >= 4 && (os_stricmp(path + n - 4, ".lib") == 0 || os_stricmp(path + n - 4, ".lpp") == 0);
}

// Prints one file; false when it could not be read whole.
static bool dump_file(const char* path, bool as_library) {
  unsigned char* data = nullptr;
  size_t size = 0;
  msg_set_position(path, nullptr, nullptr, nullptr);
  if (!os_read_file(path, &data, &size)) {
    msg_report(MSG_CANT_OPEN, "input", path);
    return false;
  }
  bool library = as_library || is_library_name(path);
  printf("%s: %s, %zu bytes\n", path, library ? "library" : "object", size);
  bool ok = library ? dump_library(stdout, data, size) : dump_module(stdout, data, size, "");
  free(data);
  return ok;
}

int main(int argc, char** argv) {
  prog_start(&argc, &argv, "objdump18", "objdump18", 0);
  bool as_library = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; first++) {
    if (strcmp(argv[first], "-l") == 0)
      as_library = true;
    else
      msg_report(MSG_UNKNOWN_OPTION, argv[first]);
  }
  for (int i = first; i < argc; i++) dump_file(argv[i], as_library);   // one file after the other
  if (!os_stdout_ok()) msg_report(MSG_WRITE_ERROR, "standard output");
  return msg_failed() ? 1 : 0;
}
