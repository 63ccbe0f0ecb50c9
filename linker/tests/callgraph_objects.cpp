// Test helper: writes objects whose call graphs are too big to write by hand.
//
//   callgraph_objects chain|cycle <n> <object>
//       _main calls _f1, which calls _f2, ... up to _f<n-1>: a path of 2n
//       nodes (each function's argument and auto areas). Every function has 1
//       byte of autos; the autos of the last are referenced. In a cycle the
//       last function calls _main again, and every function has 1 byte of
//       arguments too (a function without arguments may be re-entered).
//   callgraph_objects lattice <layers> <object>
//       _main calls _a1 and _b1; both functions of each layer call both of
//       the next: 2 to the power of <layers> paths.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "objrec.h"
#include "os.h"

void prog_exit(int status) { os_exit(status); }

namespace {

void fninfo(obj_writer* w, uint8_t kind, const std::string& a, const std::string& b, uint32_t v1 = 0,
            uint32_t v2 = 0) {
  obj_fninfo f;
  f.kind = kind;
  f.name1 = a.c_str();
  f.name2 = b.c_str();
  f.value1 = v1;
  f.value2 = v2;
  obj_add_fninfo(w, &f);
}

// IDENT, the psect of the areas and their configuration. The functions are
// absolute symbols.
void start(obj_writer* w) {
  obj_write_ident(w, "PIC18", true, 3, 5);
  obj_add_psect(w, 0x10, "cstack");
  obj_flush(w);
  obj_write_start(w, 0, "");
  obj_fnconf conf;
  conf.psect = "cstack", conf.auto_prefix = "??", conf.arg_prefix = "?a";
  obj_write_fnconf(w, &conf);
}

void functions(obj_writer* w, const std::string* names, size_t n, uint32_t args) {
  for (size_t i = 0; i < n; i++) obj_add_sym(w, 0, 0x10, "", names[i].c_str());
  obj_flush(w);
  for (size_t i = 0; i < n; i++) fninfo(w, FN_SIZE, names[i], "", 1, args);
}

void chain(obj_writer* w, uint32_t n, bool cycle) {
  std::string* names = new std::string[n];
  names[0] = "_main";
  for (uint32_t i = 1; i < n; i++) names[i] = "_f" + std::to_string(i);
  functions(w, names, n, cycle ? 1 : 0);
  obj_add_sym(w, 0, 0x16, "", ("??" + names[n - 1]).c_str());
  obj_flush(w);
  for (uint32_t i = 0; i + 1 < n; i++) fninfo(w, FN_CALL, names[i], names[i + 1]);
  if (cycle) fninfo(w, FN_CALL, names[n - 1], names[0]);
  fninfo(w, FN_ROOT, names[0], "");
  delete[] names;
}

void lattice(obj_writer* w, uint32_t layers) {
  std::string* names = new std::string[2 * layers + 1];
  names[0] = "_main";
  for (uint32_t i = 1; i <= layers; i++) names[2 * i - 1] = "_a" + std::to_string(i), names[2 * i] = "_b" + std::to_string(i);
  functions(w, names, 2 * layers + 1, 0);
  for (uint32_t i = 0; i < layers; i++)
    for (uint32_t from = i ? 2 * i - 1 : 0; from <= 2 * i; from++)
      for (uint32_t to = 2 * i + 1; to <= 2 * i + 2; to++) fninfo(w, FN_CALL, names[from], names[to]);
  fninfo(w, FN_ROOT, names[0], "");
  delete[] names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  bool is_chain = strcmp(argv[1], "chain") == 0, is_cycle = strcmp(argv[1], "cycle") == 0;
  if (!is_chain && !is_cycle && strcmp(argv[1], "lattice") != 0) return 2;
  FILE* f = fopen(argv[argc - 1], "wb");
  if (!f) return 1;
  obj_writer w;
  obj_writer_init(&w, &OBJ_LITTLE_ENDIAN, f);
  start(&w);
  uint32_t a = static_cast<uint32_t>(strtoul(argv[2], nullptr, 10));
  if (is_chain || is_cycle) chain(&w, a, is_cycle);
  else lattice(&w, a);
  obj_write_end(&w);
  obj_writer_finish(&w);
  bool ok = !w.failed && !w.overflow;
  obj_bytes_free(&w.bytes);
  return fclose(f) == 0 && ok ? 0 : 1;
}
