// What a module's directory entry lists: every global symbol the module
// defines (flag 0) and every external it references without defining it
// (flag 1). The linker and the code generator choose library modules from
// these lists alone.
//
// Objects: a SYM entry of kind 0 with the global bit defines its symbol; an
// entry of kind 6 (external reference) references it.
// Intermediate code: a [v record of class e or E defines its symbol when its
// count is not zero, and references it when the count is zero; statics, locals
// and parameters are never listed.
#include <cstring>

#include "objrec.h"
#include "shelvan.h"

void symbols_define(module_symbols* s, const char* name) {
  auto [it, is_new] = s->state.emplace(name, true);
  if (is_new || !it->second) s->defined.push_back(name);
  it->second = true;
}

void symbols_reference(module_symbols* s, const char* name) {
  if (s->state.emplace(name, false).second) s->referenced.push_back(name);
}

// A name referenced first and defined later is listed once, as defined.
void symbols_to_entry(const module_symbols* s, lib_entry* e) {
  for (const std::string& name : s->defined) lib_entry_add_symbol(e, LIB_DEFINED, name.c_str());
  for (const std::string& name : s->referenced)
    if (!s->state.at(name)) lib_entry_add_symbol(e, LIB_REFERENCED, name.c_str());
}

// ---- objects ---------------------------------------------------------------

static bool sym_record(const obj_record* r, module_symbols* out) {
  obj_cursor c = obj_body(r);
  obj_sym s;
  while (obj_next_sym(&c, &s, false)) {
    if ((s.flags & (SYM_GLOBAL | SYM_KIND_MASK)) == SYM_GLOBAL) symbols_define(out, s.name);
    if ((s.flags & SYM_KIND_MASK) == SYM_EXTERN) symbols_reference(out, s.name);
  }
  return !c.bad;
}

uint32_t object_symbols(const uint8_t* data, size_t size, module_symbols* out) {
  obj_reader r;
  obj_reader_init(&r, data, size);
  obj_record rec;
  obj_status s;
  while ((s = obj_read(&r, &rec)) == OBJ_OK) {
    bool ok = rec.type == rec::SYM ? sym_record(&rec, out) : obj_check_body(&rec);
    if (!ok) {
      obj_report_malformed(&rec);
      return 0;
    }
  }
  obj_report_status(&r, s);   // nothing when the module ended with END
  return static_cast<uint32_t>(r.pos);
}

// ---- intermediate code -----------------------------------------------------

namespace {

// A count is zero when, leaving out conversions ("->") and type strings,
// it is the single constant 0 ("0", "-> 0 `x").
bool count_is_zero(const std::vector<std::string>& t, size_t first, size_t last) {
  int values = 0;
  bool zero = false;
  for (size_t i = first; i < last; i++) {
    if (t[i] == "->" || t[i][0] == '`') continue;
    values++;
    zero = t[i] == "0";
  }
  return values == 1 && zero;
}

// The tokens of one [v record after "[v": name, type, count..., class [C name].
void var_record(const std::vector<std::string>& t, module_symbols* out) {
  if (t.size() < 4 || t[0][0] != '_') return;   // static locals and made-up symbols are "F%d"
  const std::string& cls = t.back();
  if (cls[0] != 'e' && cls[0] != 'E') return;
  if (count_is_zero(t, 2, t.size() - 1))
    symbols_reference(out, t[0].c_str());
  else
    symbols_define(out, t[0].c_str());
}

bool is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

void pcode_symbols(const uint8_t* data, size_t size, module_symbols* out) {
  size_t i = 0;
  while (i < size && data[i] != '\n') i++;   // the version line
  bool in_var = false;
  bool line_start = true;
  std::vector<std::string> tokens;
  while (i < size) {
    uint8_t c = data[i];
    if (line_start && c == '"') {            // a position line: line and file name
      while (i < size && data[i] != '\n') i++;
      continue;
    }
    line_start = c == '\n';
    if (is_space(c)) {
      i++;
      continue;
    }
    size_t start = i;
    while (i < size && !is_space(data[i])) i++;
    std::string tok(reinterpret_cast<const char*>(data + start), i - start);
    if (tok == "[v") {
      in_var = true;
      tokens.clear();
    } else if (in_var && tok == "]") {
      var_record(tokens, out);
      in_var = false;
    } else if (in_var) {
      tokens.push_back(tok);
    }
  }
}
