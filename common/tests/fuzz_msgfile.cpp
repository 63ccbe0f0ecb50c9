// Fuzz target: a message file of any content loads without harm, and any
// argument text splits into words without harm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_folder.h"
#include "getargs.h"
#include "msg.h"
#include "os.h"

void prog_exit(int status) { os_exit(status); }

static void discard(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write_file("messages.txt", data, size);
  if (path.empty()) return 0;
  msg_reset_for_test();
  msg_set_sink(discard);
  msg_open(path.c_str());
  msg_init();
  std::string text(reinterpret_cast<const char*>(data), size);
  char** args = getargs(text.c_str(), "fuzz");
  getargs_free(args);
  return 0;
}
