// The object files and object libraries named for the link, as the driver
// reads them before code generation: which module defines and which
// references each global symbol, the ranges of absolute psects (reserved in
// the chip's memory so that nothing else is placed there), and the function
// facts the code generator is given. A damaged module is reported once and
// no further record of it is read.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "driver_msg_numbers.h"
#include "hash.h"
#include "libarchive.h"
#include "msg.h"
#include "objrec.h"
#include "os.h"

namespace {

struct symbol_info {
  std::string name;
  int definer = -1;          // module index
  std::string psect;
  uint16_t flags = 0;
  uint32_t value = 0;
};

struct module_info {
  std::string name;
  int library = -1;          // index into libraries, -1 for a plain object
  std::vector<std::string> references;
};

struct range_info {
  std::string psect, cls;
  uint16_t flags = 0;
  uint32_t start = 0, length = 0;
};

hash_table* symbols = nullptr;     // name -> symbol_info
hash_table* ranges = nullptr;      // psect -> range_info
std::vector<module_info> modules;
std::vector<std::string> library_paths;
std::vector<symbol_info*> symbol_order;
bool has_order = false;
obj_order first_order;
unsigned char* file_bytes = nullptr;   // the file being read (freed by objects_reset after a fatal message)
lib_archive file_archive;              // the library being read

symbol_info* symbol_for(const char* name) {
  symbol_info* s = static_cast<symbol_info*>(hash_lookup(symbols, name));
  if (s) return s;
  s = new symbol_info;
  s->name = name;
  hash_insert(symbols, s->name.c_str(), s);
  symbol_order.push_back(s);
  return s;
}

// SYM: a global defined here (first definer wins), or one referenced here (0x16).
void read_symbols(const obj_record& r, int module) {
  obj_cursor c = obj_body(&r);
  obj_sym e;
  while (obj_more(&c) && obj_next_sym(&c, &e, false)) {
    int kind = e.flags & 0xF;
    if (!(e.flags & 0x10) || (kind != 0 && kind != 6)) continue;
    symbol_info* s = symbol_for(e.name);
    if (kind == 6) {
      modules[(size_t)module].references.push_back(e.name);
      if (s->definer < 0) s->flags = e.flags & 0x1F;
      continue;
    }
    if (s->definer >= 0) continue;
    s->definer = module;
    s->psect = e.psect;
    s->flags = e.flags & 0x1F;
    s->value = e.value;
  }
}

// The names a relocation expression mentions: a symbol after a range key is
// a reference of the module. Operator 24 (the access-bank check of an f
// operand written with ",c") is a single byte like the arithmetic ones.
void read_expression(const obj_expr& x, int module) {
  const uint8_t* p = x.code;
  const uint8_t* end = x.code + x.length;
  bool after_key = false;
  auto name = [&]() {
    const uint8_t* z = static_cast<const uint8_t*>(memchr(p, 0, (size_t)(end - p)));
    std::string n = z ? std::string(reinterpret_cast<const char*>(p), (size_t)(z - p)) : "";
    p = z ? z + 1 : end;
    return n;
  };
  while (p < end) {
    uint8_t op = *p++;
    if (op == 0 || op == 18) break;
    if (op == 3) p = end - p >= 4 ? p + 4 : end;
    else if (op == 19) name(), after_key = true;
    else if (op == 16 || op == 20 || op == 80 || op == 96 || op == 144 || op == 160) name();
    else if (op == 32) {
      std::string n = name();
      if (after_key && !n.empty()) symbol_for(n.c_str()), modules[(size_t)module].references.push_back(n);
    } else if (!(op == 1 || op == 2 || (op >= 4 && op <= 15) || op == 17 || (op >= 21 && op <= 24))) {
      msg_report(MSG_UNKNOWN_OPERATOR, op);
    }
  }
}

void read_relocations(const obj_record& r, int module) {
  obj_cursor c = obj_body(&r);
  obj_reloc e;
  while (obj_more(&c) && obj_next_reloc(&c, &e))
    if (obj_reloc_is_complex(e.type)) read_expression(e.expr, module);
}

void read_functions(const obj_record& r) {
  obj_cursor c = obj_body(&r);
  obj_fninfo e;
  while (obj_more(&c) && obj_next_fninfo(&c, &e)) {
    if (e.kind == FN_CALL) drv.function_calls.push_back(std::string(e.name1) + ":" + e.name2);
    if (e.kind == FN_SIZE) drv.function_sizes.push_back(strf("%s:%u:%u", e.name1, e.value1, e.value2));
  }
}

// An absolute psect's range; known names grow as their flags say.
void read_bound(const obj_record& r) {
  obj_psectbound b;
  if (!obj_decode_psectbound(&r, &b)) return;
  uint32_t length = b.high - b.low;
  range_info* e = static_cast<range_info*>(hash_lookup(ranges, b.psect));
  if (!e) {
    e = new range_info{b.psect, b.class_name, b.flags, b.low, length};
    hash_insert(ranges, e->psect.c_str(), e);
    return;
  }
  e->flags |= b.flags;
  if ((b.flags & 0xC0) == 0xC0) {
    uint64_t lo = std::min(e->start, b.low), hi = std::max((uint64_t)e->start + e->length, (uint64_t)b.low + length);
    e->start = (uint32_t)lo, e->length = (uint32_t)(hi - lo);
  } else if (b.flags & 0x40) {
    e->length = std::max(e->length, length);
  } else {
    e->length += length;
  }
}

void report_status(obj_status st, const obj_reader& r) {
  switch (st) {
    case OBJ_NO_END: case OBJ_SHORT_HEADER: msg_report(MSG_NO_END_RECORD); break;
    case OBJ_BAD_TYPE: msg_report(MSG_UNKNOWN_RECORD_TYPE, (int)r.bad_type); break;
    case OBJ_TOO_LONG: msg_report(MSG_RECORD_TOO_LONG, 3, (int)r.bad_length); break;
    case OBJ_SHORT_BODY: msg_report(MSG_END_OF_FILE); break;
    default: break;
  }
}

// One module's records up to its END; a damaged record ends the module.
void read_module(const uint8_t* data, size_t size, const char* name, int library) {
  modules.push_back({name, library, {}});
  int module = (int)modules.size() - 1;
  obj_reader reader;
  obj_reader_init(&reader, data, size);
  obj_record r;
  for (;;) {
    obj_status st = obj_read(&reader, &r);
    if (st == OBJ_NO_MORE) return;
    if (st != OBJ_OK) return report_status(st, reader);
    if (r.type == rec::IDENT) {
      obj_ident id;
      if (!obj_decode_ident(&r, &id)) continue;
      if (!has_order) first_order = id.order, has_order = true;
      else if (memcmp(&first_order, &id.order, sizeof first_order) != 0) msg_report(MSG_IDENT_MISMATCH);
    }
    if (r.type == rec::SYM) read_symbols(r, module);
    if (r.type == rec::RELOC) read_relocations(r, module);
    if (r.type == rec::FNINFO) read_functions(r);
    if (r.type == rec::PSECTBOUND) read_bound(r);
    if (r.type == rec::END) return;
  }
}

void release_file() {
  lib_free(&file_archive);
  free(file_bytes);
  file_bytes = nullptr;
}

void read_file(const std::string& path, int library_index) {
  size_t size = 0;
  if (os_is_directory(path.c_str()) || !os_read_file(path.c_str(), &file_bytes, &size))
    msg_report(MSG_CANT_OPEN_FILE, "object", path.c_str());
  if (!has_suffix(path, ".lib")) {
    read_module(file_bytes, size, path.c_str(), -1);
    release_file();
    return;
  }
  lib_archive& a = file_archive;
  lib_status st = lib_read(&a, file_bytes, size);
  if (st == LIB_SHORT_HEAD || st == LIB_SHORT_DIRECTORY || st == LIB_BAD_ENTRY) msg_report(MSG_UNEXPECTED_EOF);
  for (uint16_t i = 0; i < a.n_modules; i++) {
    if (!a.modules[i].body) msg_report(MSG_UNEXPECTED_EOF);
    read_module(a.modules[i].body, a.modules[i].length, a.modules[i].name, library_index);
  }
  release_file();
}

int free_symbol(void*, const void*, void* value) {
  delete static_cast<symbol_info*>(value);
  return 0;
}

int free_range(void*, const void*, void* value) {
  delete static_cast<range_info*>(value);
  return 0;
}

// A library's modules in an order a one-pass link resolves: each module
// before the modules that define what it references (a depth-first walk in
// directory order, taken in reverse finishing order; cycles keep the order the
// walk meets them in).
std::vector<int> library_order(int library) {
  std::vector<int> members;
  for (size_t i = 0; i < modules.size(); i++)
    if (modules[i].library == library) members.push_back((int)i);
  std::vector<std::vector<int>> arcs(modules.size());
  for (int m : members)
    for (const std::string& r : modules[(size_t)m].references) {
      symbol_info* s = static_cast<symbol_info*>(hash_lookup(symbols, r.c_str()));
      if (s && s->definer >= 0 && s->definer != m && modules[(size_t)s->definer].library == library)
        arcs[(size_t)m].push_back(s->definer);
    }
  std::vector<char> state(modules.size(), 0);   // 0 new, 1 on the walk, 2 done
  std::vector<int> finished;
  for (auto it = members.rbegin(); it != members.rend(); ++it) {   // unrelated modules keep their order
    int start = *it;
    if (state[(size_t)start]) continue;
    std::vector<std::pair<int, size_t>> stack = {{start, 0}};
    state[(size_t)start] = 1;
    while (!stack.empty()) {
      auto& [m, next] = stack.back();
      if (next < arcs[(size_t)m].size()) {
        int t = arcs[(size_t)m][next++];
        if (!state[(size_t)t]) state[(size_t)t] = 1, stack.push_back({t, 0});
        continue;
      }
      state[(size_t)m] = 2;
      finished.push_back(m);
      stack.pop_back();
    }
  }
  return std::vector<int>(finished.rbegin(), finished.rend());
}

// shelvan o rewrites a library whose order changes.
void order_library(int library) {
  std::vector<int> order = library_order(library);
  bool same = true;
  for (size_t i = 1; i < order.size(); i++) same = same && order[i] > order[i - 1];
  if (same) return;
  pass_command c{PASS_SHELVAN, {}};
  pass_add(&c, "o");
  pass_add(&c, library_paths[(size_t)library]);
  for (int m : order) pass_add(&c, modules[(size_t)m].name);
  run_pass(&c);
}

int mark_range(void*, const void*, void* value) {
  range_info* e = static_cast<range_info*>(value);
  mem_class* c = e->cls.empty() ? nullptr : class_named(e->cls.c_str());
  if (c && e->length) ms_add_range(c->space, SEL_USED, e->start, e->start + e->length - 1, 0);
  return 0;
}

}  // namespace

// Reads every object and library of the object list; absolute psects reserve
// their memory; -B symbols for the code generator are collected; the
// libraries follow the objects, and a library whose modules a one-pass link
// could not resolve in their order is rewritten in a better one.
void objects_reset() {
  release_file();
  if (symbols) hash_foreach(symbols, nullptr, free_symbol), hash_free(symbols);
  if (ranges) hash_foreach(ranges, nullptr, free_range), hash_free(ranges);
  symbols = ranges = nullptr;
  modules.clear();
  library_paths.clear();
  symbol_order.clear();
  has_order = false;
}

void objects_read() {
  objects_reset();
  symbols = hash_new(100, hash_string_key, hash_strcmp_key);
  ranges = hash_new(100, hash_string_key, hash_strcmp_key);
  static std::vector<std::string> plain;   // static: a fatal message may end the reading
  plain.clear();
  for (const std::string& f : drv.objects) {
    bool is_library = has_suffix(f, ".lib");
    if (is_library) library_paths.push_back(f);
    else plain.push_back(f);
    read_file(f, is_library ? (int)library_paths.size() - 1 : -1);
  }
  hash_foreach(ranges, nullptr, mark_range);
  drv.objects = plain;                                  // the objects, then the libraries
  drv.objects.insert(drv.objects.end(), library_paths.begin(), library_paths.end());
  for (size_t l = 0; l < library_paths.size(); l++) order_library((int)l);
  vec* all = hash_values(symbols);
  for (uint32_t i = 0; i < vec_size(all); i++) {
    symbol_info* s = static_cast<symbol_info*>(vec_get(all, i));
    if (s->definer < 0 && (s->flags & 0x6) && s->name[0] == '_' && s->name != "_main")
      drv.called_from_assembly.push_back(s->name);
  }
  vec_free(all);
}
