// The two commands. Both make the whole library in memory and write it to a
// temporary file beside the library, renamed over it when complete: a
// failure leaves the old library (or none) as it was.
//
// r: one module per file, named by the file's name. An object module is its
//    records through END; a p-code module is the intermediate-code file with
//    every byte after its version line scrambled.
// o: the modules named come first, in the order named; modules not named
//    keep their old order after them.
#include <cstdlib>
#include <cstring>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "scramble.h"
#include "shelvan.h"

static os_out_file the_output;
os_out_file* library_output = &the_output;

static bool is_pcode_library(const char* path) {
  size_t n = strlen(path);
  return n >= 4 && os_stricmp(path + n - 4, ".lpp") == 0;
}

bool library_dump = false;

// The directory as --dump shows it: per module its name, length and symbol
// count, then each symbol with "defines" (flag 0) or "uses".
static void dump_directory(const char* library, const lib_entry* entries, size_t n) {
  printf("library %s: %zu modules\n", library, n);
  for (size_t i = 0; i < n; i++) {
    const lib_entry* e = &entries[i];
    printf("module %s: length %u, %u symbols\n", e->name, (unsigned)e->length, (unsigned)e->n_symbols);
    const uint8_t* p = e->symbols.data;
    const uint8_t* end = p + e->symbols.n;
    while (p + 1 < end) {
      const char* name = reinterpret_cast<const char*>(p + 1);
      size_t len = strnlen(name, static_cast<size_t>(end - p - 1));
      printf("    %s %.*s\n", *p == LIB_DEFINED ? "defines" : "uses", static_cast<int>(len), name);
      p += 2 + len;
    }
  }
}

static void write_library(const char* library, const lib_entry* entries, size_t n) {
  if (library_dump) dump_directory(library, entries, n);
  obj_bytes bytes;
  if (lib_build(&bytes, entries, n) != LIB_WRITE_OK) msg_report(MSG_LIBRARY_TOO_LARGE, library);
  if (!os_out_open(&the_output, library, true)) msg_report(MSG_CANT_CREATE, "library", library);
  fwrite(bytes.data, 1, bytes.n, the_output.stream);
  if (!os_out_commit(&the_output)) msg_report(MSG_WRITE_ERROR, library);
  obj_bytes_free(&bytes);
}

// One file as a module: its body (owned by the entry's caller) and symbols.
static void file_module(const char* path, bool pcode, lib_entry* e, unsigned char** keep) {
  size_t size = 0;
  msg_set_position(path, nullptr, nullptr, nullptr);
  if (!os_read_file(path, keep, &size)) msg_report(MSG_CANT_OPEN, "input", path);
  if (size > UINT32_MAX) msg_report(MSG_LIBRARY_TOO_LARGE, path);
  module_symbols symbols;
  if (pcode) {
    pcode_symbols(*keep, size, &symbols);
    pcode_scramble_module(*keep, size);
    e->length = static_cast<uint32_t>(size);
  } else {
    e->length = object_symbols(*keep, size, &symbols);
  }
  e->name = os_basename(path);
  e->body = *keep;
  symbols_to_entry(&symbols, e);
  msg_set_position(nullptr, nullptr, nullptr, nullptr);
}

void library_build(const char* library, char** files, int n_files) {
  bool pcode = is_pcode_library(library);
  std::vector<lib_entry> entries(static_cast<size_t>(n_files));
  std::vector<unsigned char*> data(static_cast<size_t>(n_files), nullptr);
  for (int i = 0; i < n_files; i++) file_module(files[i], pcode, &entries[i], &data[i]);
  if (!msg_failed()) write_library(library, entries.data(), entries.size());
  for (size_t i = 0; i < entries.size(); i++) {
    obj_bytes_free(&entries[i].symbols);
    free(data[i]);
  }
}

// The new order: each name takes the first module of that name not yet taken.
static std::vector<uint16_t> new_order(const lib_archive* a, const char* library, char** names, int n_names) {
  std::unordered_map<std::string, std::vector<uint16_t>> by_name;
  for (uint16_t i = a->n_modules; i-- > 0;) by_name[a->modules[i].name].push_back(i);   // first module last
  std::vector<bool> taken(a->n_modules, false);
  std::vector<uint16_t> order;
  for (int k = 0; k < n_names; k++) {
    auto it = by_name.find(names[k]);
    if (it == by_name.end()) {
      msg_report(MSG_NO_SUCH_MODULE, names[k], library);
      continue;
    }
    if (it->second.empty()) continue;   // named again: already placed
    order.push_back(it->second.back());
    taken[it->second.back()] = true;
    it->second.pop_back();
  }
  for (uint16_t i = 0; i < a->n_modules; i++)
    if (!taken[i]) order.push_back(i);
  return order;
}

void library_reorder(const char* library, char** names, int n_names) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!os_read_file(library, &data, &size)) msg_report(MSG_CANT_OPEN, "library", library);
  msg_set_position(library, nullptr, nullptr, nullptr);
  lib_archive a;
  if (lib_read(&a, data, size) != LIB_OK) msg_report(MSG_UNEXPECTED_EOF);
  std::vector<uint16_t> order = new_order(&a, library, names, n_names);
  std::vector<lib_entry> entries(order.size());
  for (size_t i = 0; i < order.size(); i++) {
    const lib_module* m = &a.modules[order[i]];
    entries[i].name = m->name;
    entries[i].body = m->body;
    entries[i].length = m->length;
    entries[i].n_symbols = m->n_symbols;
    obj_bytes_add(&entries[i].symbols, m->symbols, m->list_size);
  }
  if (!msg_failed()) write_library(library, entries.data(), entries.size());
  for (lib_entry& e : entries) obj_bytes_free(&e.symbols);
  lib_free(&a);
  free(data);
}
