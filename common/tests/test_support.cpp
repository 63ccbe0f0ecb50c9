// Linked into every unit-test program: the exit routine a program supplies,
// the sanitizer settings of the tests, and an environment that keeps tests
// away from the user's own settings (a registry store of each test process's
// own inside the build tree).
#include <cstdlib>
#include <string>

#include "msg.h"
#include "os.h"

void prog_exit(int status) { std::exit(status); }

// Containers never own their items and programs end without freeing them:
// leak reports would be noise. A failed allocation returns null, as it does
// without the sanitizer, so that the out-of-memory path can be tested.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:allocator_may_return_null=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace {
// The tests live in <build>/tests; the staged tree is <build>/stage.
struct test_environment {
  test_environment() {
    char* exe = os_program_path();
    char* tests = os_dirname(exe);
    char* build = tests ? os_dirname(tests) : nullptr;
    if (build) {
      std::string b = build;
      setenv("QUIL18_STAGE", (b + "/stage").c_str(), 0);
      // A store of each test process's own: tests run in parallel, and one
      // writing the store must not lose another's keys or show it its own.
      char* unique = os_temp_name();
      setenv("QUIL18_REGISTRY", (b + "/test-registry/" + os_basename(unique)).c_str(), 0);
      free(unique);
    }
    free(exe);
    free(tests);
    free(build);
  }
} the_environment;
}  // namespace
