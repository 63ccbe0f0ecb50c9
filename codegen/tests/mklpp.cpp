// Test helper: builds a p-code library from intermediate-code files, as the
// librarian does: each module scrambled after its version line, with a
// directory entry per name. Usage: mklpp out.lpp file[:sym,sym...]...
// (each sym defined by the module; "-" before a name marks a reference).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libarchive.h"
#include "os.h"
#include "scramble.h"

void prog_exit(int status) { exit(status); }

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::vector<lib_entry> entries(argc - 2);
  std::vector<std::string> names(argc - 2);
  for (int i = 2; i < argc; i++) {
    std::string arg = argv[i];
    size_t colon = arg.find(':');
    std::string path = arg.substr(0, colon);
    unsigned char* data = nullptr;
    size_t size = 0;
    if (!os_read_file(path.c_str(), &data, &size)) return 3;
    pcode_scramble_module(data, size);
    lib_entry& e = entries[i - 2];
    names[i - 2] = os_basename(path.c_str());
    e.name = names[i - 2].c_str();
    e.body = data;
    e.length = (uint32_t)size;
    std::string syms = colon == std::string::npos ? "" : arg.substr(colon + 1);
    for (size_t p = 0; p < syms.size();) {
      size_t comma = syms.find(',', p);
      std::string s = syms.substr(p, comma == std::string::npos ? std::string::npos : comma - p);
      if (s[0] == '-') lib_entry_add_symbol(&e, LIB_REFERENCED, s.c_str() + 1);
      else lib_entry_add_symbol(&e, LIB_DEFINED, s.c_str());
      p = comma == std::string::npos ? syms.size() : comma + 1;
    }
  }
  obj_bytes out;
  if (lib_build(&out, entries.data(), entries.size()) != LIB_WRITE_OK) return 4;
  FILE* f = fopen(argv[1], "wb");
  if (!f) return 5;
  fwrite(out.data, 1, out.n, f);
  fclose(f);
  return 0;
}
