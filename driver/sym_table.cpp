// The linker's symbol file as the driver reads it between the prelink and the
// final link: symbols, psect bounds (__L, __H, __B), segments and function
// sizes. The start-up code and the final placement options ask it which
// psects exist, where they lie and which interrupt vectors are used.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "hash.h"
#include "os.h"
#include "xalloc.h"

namespace {

// One psect's bounds, filled in piecemeal as its __L, __H and __B symbols turn up in any order.
// size stays 0 until both low and high have been seen, and high holds a value only when __H was
// read before __L.
struct psect_rec {
  std::string name, cls;
  uint32_t low = 0, base = 0, size = 0, high = 0;
  int state = 0;             // 0 none seen, 1 low seen, 2 high seen first
};

struct symbol_rec {
  std::string name, cls;
  uint32_t value = 0;
  int32_t delta = 0;
  psect_rec* psect = nullptr;
};

// Built from an __end_of symbol, so only end is known at first; function_sizes fills in start,
// delta and size once the whole file is read.
struct function_rec {
  std::string name, cls;
  uint32_t start = 0, end = 0, size = 0;
  int32_t delta = 0;
};

struct sym_table_state {
  hash_table* symbols = nullptr;   // name -> symbol_rec
  hash_table* psects = nullptr;    // name -> psect_rec
  std::vector<function_rec> functions;
  std::vector<symbol_rec*> order;  // symbols in file order
  uint32_t function_total = 0;
};

sym_table_state* T = nullptr;

// Accepts an optional leading minus, then hex digits to the end; a lone "-" or an empty word is
// refused.
bool is_hex_word(const std::string& w) {
  size_t i = w[0] == '-' ? 1 : 0;
  if (i >= w.size()) return false;
  for (; i < w.size(); i++)
    if (!isxdigit((unsigned char)w[i])) return false;
  return true;
}

// The carriage return counts as a separator, so lines with CR LF endings give the same words as
// plain ones.
std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) p++;
    size_t start = p;
    while (p < line.size() && line[p] != ' ' && line[p] != '\t' && line[p] != '\r') p++;
    if (p > start) words.push_back(line.substr(start, p - start));
  }
  return words;
}

// Finds or creates the record. The class of the first bound symbol seen stays; later ones don't
// change it.
psect_rec* psect_for(const std::string& name, const std::string& cls) {
  psect_rec* p = static_cast<psect_rec*>(hash_lookup(T->psects, name.c_str()));
  if (p) return p;
  p = new psect_rec;
  p->name = name;
  p->cls = cls;
  hash_insert(T->psects, p->name.c_str(), p);
  return p;
}

// __L, __H, __B: the bounds of a psect.
void psect_bound(symbol_rec* s) {
  s->delta = 0;
  psect_rec* p = psect_for(s->name.substr(3), s->cls);
  switch (s->name[2]) {
    case 'L':
      // The high bound is exclusive: __L at 0x100 and __H at 0x180 give a size of 0x80, whichever
      // of the two comes first.
      p->low = s->value;
      if (p->state == 0) p->state = 1;
      else if (p->state == 2) p->size = p->high - p->low;
      else printf("Error (update_psects): found two low psect symbols for %s\n", p->name.c_str());
      break;
    case 'H':
      if (p->state == 0) p->high = s->value, p->state = 2;
      else if (p->state == 1) p->size = s->value - p->low;
      else p->size = s->value, printf("Error (update_psects): found two high psect symbols for %s\n", p->name.c_str());
      break;
    default: p->base = s->value; break;
  }
}

// Expected words are name, hex value, optional hex delta, class; a line with fewer than two words
// is ignored.
void global_line(const std::vector<std::string>& w) {
  if (w.size() < 2) return;
  symbol_rec* s = new symbol_rec;
  s->name = w[0];
  s->value = (uint32_t)strtoul(w[1].c_str(), nullptr, 16);
  size_t next = 2;
  // The delta may be absent, so the third word is tested: "CODE" fails at the O and is taken as
  // the class, while "-2" is a delta and moves the class to the fourth word.
  if (w.size() > 2 && is_hex_word(w[2])) s->delta = (int32_t)strtol(w[2].c_str(), nullptr, 16), next = 3;
  if (w.size() > next) s->cls = w[next];
  // The first definition wins. The duplicate is freed before it reaches order, so symt_release
  // deletes each record once.
  if (hash_lookup(T->symbols, s->name.c_str())) {
    printf("Error (process_line): symbol (%s) redefined in file\n", s->name.c_str());
    delete s;
    return;
  }
  hash_insert(T->symbols, s->name.c_str(), s);
  T->order.push_back(s);
  if (s->name.size() > 3 && s->name[0] == '_' && s->name[1] == '_' && strchr("LHB", s->name[2])) psect_bound(s);
  // "__end_of_main" queues a function named "_main". Its start symbol may come later in the file,
  // so the lookup waits for function_sizes.
  if (s->name.compare(0, 8, "__end_of") == 0 && s->name.size() > 8)
    T->functions.push_back({s->name.substr(8), s->cls, 0, s->value, 0, 0});
}

// Psect bounds know their psect; other symbols are placed in a psect only
// when asked (nothing asks yet), which keeps reading linear.
void link_symbols() {
  for (symbol_rec* s : T->order) {
    bool is_bound = s->name.size() > 3 && s->name[0] == '_' && s->name[1] == '_' && strchr("LHB", s->name[2]);
    if (is_bound) s->psect = static_cast<psect_rec*>(hash_lookup(T->psects, s->name.c_str() + 3));
  }
}

// The total is summed before the list file is considered, so symt_function_total is right even
// when no list is wanted or it can't be opened.
void function_sizes(const std::string& list_file) {
  T->function_total = 0;
  for (function_rec& f : T->functions) {
    symbol_rec* s = static_cast<symbol_rec*>(hash_lookup(T->symbols, f.name.c_str()));
    f.start = s ? s->value : 0;
    f.delta = s ? s->delta : 0;
    f.size = f.end - f.start;
    T->function_total += f.size;
  }
  if (list_file.empty()) return;
  FILE* out = fopen(list_file.c_str(), "w");
  if (!out) return;
  for (const function_rec& f : T->functions)
    fprintf(out, "%s: %s, %u %u %u\n", f.name.c_str(), f.cls.c_str(), f.start, (uint32_t)f.delta, f.size);
  fprintf(out, "Total: %u", T->function_total);
  fclose(out);
}

// With no table loaded, lookups find nothing, so the start-up code can run before any symbol file
// has been read.
const symbol_rec* find_symbol(const char* name) {
  return T ? static_cast<const symbol_rec*>(hash_lookup(T->symbols, name)) : nullptr;
}
const psect_rec* find_psect(const char* name) {
  return T ? static_cast<const psect_rec*>(hash_lookup(T->psects, name)) : nullptr;
}

}  // namespace

void symt_reset() {
  symt_release();
  T = new sym_table_state;
  T->symbols = hash_new(100, hash_string_key, hash_strcmp_key);
  T->psects = hash_new(100, hash_string_key, hash_strcmp_key);
}

// Symbols are owned through order, psects through their hash table. T becomes null, so a second
// call does nothing.
void symt_release() {
  if (!T) return;
  for (symbol_rec* s : T->order) delete s;
  vec* ps = hash_values(T->psects);
  for (uint32_t i = 0; i < vec_size(ps); i++) delete static_cast<psect_rec*>(vec_get(ps, i));
  vec_free(ps);
  hash_free(T->symbols);
  hash_free(T->psects);
  delete T;
  T = nullptr;
}

// Reads the symbol file; the function list goes to list_file (none: not written).
bool symt_read(const char* path, const std::string& list_file) {
  // An existing table is added to, not replaced; call symt_reset first to start from an empty one.
  if (!T) symt_reset();
  std::vector<std::string> lines;
  if (!read_text_lines(path, &lines)) return false;
  int section = 0;   // 0 globals, 1 segments, 2 locals
  for (const std::string& line : lines) {
    std::vector<std::string> w = split_words(line);
    if (w.empty()) continue;
    // Only lines before the first section marker define symbols; segment and local lines are
    // skipped.
    if (w[0].compare(0, 9, "%segments") == 0) section = 1;
    else if (w[0].compare(0, 7, "%locals") == 0) section = 2;
    else if (section == 0) global_line(w);
  }
  link_symbols();
  function_sizes(list_file);
  return true;
}

bool symt_has_symbol(const char* name) { return find_symbol(name) != nullptr; }
// Returns 0 for a missing symbol as well as for a real value of 0; symt_has_symbol tells them
// apart.
uint32_t symt_value(const char* name) {
  const symbol_rec* s = find_symbol(name);
  return s ? s->value : 0;
}
bool symt_has_psect(const char* name) { return find_psect(name) != nullptr; }
uint32_t symt_psect_low(const char* name) {
  const psect_rec* p = find_psect(name);
  return p ? p->low : 0;
}
// A missing psect and an empty one both give 0, which the start-up code treats alike as nothing to
// load or clear.
uint32_t symt_psect_size(const char* name) {
  const psect_rec* p = find_psect(name);
  return p ? p->size : 0;
}
// The number is matched in upper-case hex without padding: n = 24 looks for "vector_18".
bool symt_has_vector(uint32_t n) {
  char* name = xsprintf("vector_%X", n);
  bool has = symt_has_symbol(name);
  free(name);
  return has;
}
uint32_t symt_function_total() { return T ? T->function_total : 0; }
