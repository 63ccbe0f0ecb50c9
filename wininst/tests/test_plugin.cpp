// A stand-in for the IDE plug-in library: its registration entry writes the
// file that QUIL18_TEST_PLUGIN_MARK names and answers with the number in
// QUIL18_TEST_PLUGIN_RESULT (0 when unset).
#include <cstdio>
#include <cstdlib>

extern "C" long DllRegisterServer() {
  const char* mark = getenv("QUIL18_TEST_PLUGIN_MARK");
  if (mark) {
    FILE* f = fopen(mark, "w");
    if (f) {
      fputs("registered\n", f);
      fclose(f);
    }
  }
  const char* result = getenv("QUIL18_TEST_PLUGIN_RESULT");
  return result ? strtol(result, nullptr, 10) : 0;
}
