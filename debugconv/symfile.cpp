// The linker's symbol file ("MOR-VEL Software", key morvel): global
// symbols, an optional "%segments" section, then "%locals" with a module
// line and the local symbols and line numbers of each module. It is the
// converter's main input; each module line that names an object file
// leads to the module's SDB file beside it. The writer emits the model in
// a layout of its own that reads back to the same symbols and lines.
//
// Lines may be of any length (a module line names an object file by its
// path). A "name stk n" or "name reg n" line (a stack or register
// variable of the object) is no address and adds no symbol.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <vector>

#include "vantrel.h"

namespace {

constexpr size_t LINE_SIZE = 256;
constexpr int MAX_WORDS = 5;

// Splits line at blanks (it is changed); returns the word count (at most MAX_WORDS).
int split_words(char* line, char** words) {
  int n = 0;
  for (char* p = strtok(line, " \t\r\n"); p && n < MAX_WORDS; p = strtok(nullptr, " \t\r\n")) words[n++] = p;
  return n;
}

// An optional sign, then only hexadecimal digits (a sign alone passes).
bool is_hex_number(const char* w) {
  if (*w == '+' || *w == '-') w++;
  for (; *w; w++)
    if (!isxdigit(static_cast<unsigned char>(*w))) return false;
  return true;
}

uint32_t hex_value(const char* w) { return static_cast<uint32_t>(strtoul(w, nullptr, 16)); }

bool is_stack_or_register(int n, char** w) {
  return n == 3 && (strcmp(w[1], "stk") == 0 || strcmp(w[1], "reg") == 0);
}

bool is_module_line(const char* line) {
  static const char* const marks[] = {".obj", ".OBJ", ".c", ".C", ".as", ".AS"};
  for (const char* m : marks)
    if (strstr(line, m)) return true;
  return false;
}

bool is_object_line(const char* line) { return strstr(line, ".obj") || strstr(line, ".OBJ"); }

void chop_line_end(char* line) {
  size_t n = strlen(line);
  while (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
}

// What the reader keeps between lines.
struct reader {
  uint32_t file = 0;                   // current file index
  scope_node* module = nullptr;        // current module scope
  bool segments_mode = false;
  bool locals_mode = false;
  const char* path = "";
};

// A module line: the file record, and the module's SDB file when it names an object.
void module_line(reader* r, char* line) {
  chop_line_end(line);
  r->file = model_add_file(line);
  if (is_object_line(line)) {
    r->module = sdb_read(line);
  } else if (r->module && r->module->kind == SK_NO_SDB) {
    scope_add(r->module, scope_new(line, SK_FILENAME, 0));
  }
}

// w4 names a segment (made on first mention, its own group); "ABS" or none: absolute.
uint32_t segment_of(int n, char** w, bool* absolute) {
  *absolute = n < 4 || strcmp(w[3], "ABS") == 0;
  if (*absolute) return 0;
  model_segment* s = model_find_segment(w[3]);
  if (s) {
    for (uint32_t k = 1; k <= vec_size(model.segments); k++)
      if (model_segment_get(k) == s) return k;
  }
  uint32_t next = vec_size(model.segments) + 1;
  return model_add_segment(w[3], 0, 0, 0, next);
}

// __L, __H, __B and __I names set the bounds of the class they name.
bool class_bound(const char* name, uint32_t value) {
  if (strncmp(name, "__", 2) != 0 || !strchr("LHBI", name[2]) || !name[2]) return false;
  model_class* c = model_find_class(name + 3);
  if (!c) c = model_add_class(name + 3, 0, 0, 0, 0);
  switch (name[2]) {
    case 'L': c->low = value; break;
    case 'H': c->high = value; break;
    case 'B': c->b = value; break;
    default: c->i = value; break;
  }
  return true;
}

void symbol_line(reader* r, int n, char** w) {
  bool absolute = false;
  uint32_t third = n >= 3 ? hex_value(w[2]) : 0;
  uint32_t segment = segment_of(n, w, &absolute);
  uint32_t value = hex_value(w[1]);
  if (r->segments_mode) {
    uint32_t load = n >= 5 ? hex_value(w[4]) : value;
    model_add_segment(w[0], value, third - value + 1, load, segment);
  } else if (isdigit(static_cast<unsigned char>(w[0][0]))) {
    model_add_line(static_cast<uint32_t>(strtoul(w[0], nullptr, 10)), value, segment, r->file, LINE_KIND_SYMFILE);
  } else if (!class_bound(w[0], value)) {
    uint32_t flags = (absolute ? uint32_t{MS_ABSOLUTE} : 0u) | (r->locals_mode ? uint32_t{MS_LOCAL} : 0u);
    model_add_symbol(w[0], value, segment, r->file, flags);
  }
}

// Every symbol gets the last class (in class order) whose bounds hold its
// value: a sweep over the symbols by value with the classes open at that
// value in a heap by class order.
void assign_classes() {
  uint32_t n_classes = vec_size(model.classes);
  if (!n_classes) return;
  std::vector<uint32_t> by_low(n_classes);
  for (uint32_t k = 0; k < n_classes; k++) by_low[k] = k;
  auto cls = [](uint32_t k) { return static_cast<model_class*>(vec_get(model.classes, k)); };
  std::stable_sort(by_low.begin(), by_low.end(), [&](uint32_t a, uint32_t b) { return cls(a)->low < cls(b)->low; });
  std::vector<model_symbol*> syms;
  for (uint32_t k = 0; k < vec_size(model.symbols); k++) syms.push_back(static_cast<model_symbol*>(vec_get(model.symbols, k)));
  std::stable_sort(syms.begin(), syms.end(), [](model_symbol* a, model_symbol* b) { return a->value < b->value; });
  std::priority_queue<uint32_t> open;
  size_t next = 0;
  for (model_symbol* s : syms) {
    while (next < by_low.size() && cls(by_low[next])->low <= s->value) open.push(by_low[next++]);
    while (!open.empty() && cls(open.top())->high < s->value) open.pop();
    s->cls = open.empty() ? nullptr : cls(open.top());
  }
}

}  // namespace

bool symfile_check(src_file* in) {
  char line[LINE_SIZE];
  bool complete;
  if (!src_line(in, line, sizeof line, &complete)) return false;
  chop_line_end(line);
  if (strcmp(line, "%locals") == 0 || strcmp(line, "%segments") == 0) return true;
  char* w[MAX_WORDS];
  int n = split_words(line, w);
  if (is_stack_or_register(n, w)) return true;
  if (n == 2) return is_hex_number(w[1]);
  return n >= 3 && is_hex_number(w[1]) && is_hex_number(w[2]);
}

bool symfile_read(src_file* in) {
  reader r;
  r.path = in->path;
  static std::vector<char> whole;   // kept between runs: a fatal message may end this one anywhere
  char piece[LINE_SIZE];
  bool complete;
  while (src_line(in, piece, sizeof piece, &complete)) {
    // A line longer than the buffer is read whole (a module line naming a deep path): it once ended the
    // input there, and every symbol after it was lost without a word.
    whole.assign(piece, piece + strlen(piece));
    while (!complete && src_line(in, piece, sizeof piece, &complete)) whole.insert(whole.end(), piece, piece + strlen(piece));
    whole.push_back(0);
    char* line = whole.data();
    chop_line_end(line);
    if (strcmp(line, "%segments") == 0) { r.segments_mode = true; continue; }
    if (strcmp(line, "%locals") == 0) { r.locals_mode = true; r.segments_mode = false; continue; }
    if (is_module_line(line)) { module_line(&r, line); continue; }
    if (r.file == 0) r.file = model_add_file(in->path);
    char* w[MAX_WORDS];
    int n = split_words(line, w);
    if (n < 2 || is_stack_or_register(n, w)) continue;
    symbol_line(&r, n, w);
  }
  assign_classes();
  return true;
}

// ---- the writer ------------------------------------------------------------------

namespace {

template <typename T> bool file_segment_less(const T* a, const T* b, uint32_t va, uint32_t vb) {
  if (a->file != b->file) return a->file < b->file;
  if (a->segment != b->segment) return a->segment < b->segment;
  return va < vb;
}

// The module list catches up to file index f.
void catch_up_files(FILE* out, uint32_t f, uint32_t* written, bool* locals) {
  if (f <= *written) return;
  if (!*locals) fputs("%locals\n", out);
  *locals = true;
  for (; *written < f; (*written)++) fprintf(out, "%s\n", model_file_at(*written + 1)->name);
}

void write_segment_name(FILE* out, uint32_t segment) {
  model_segment* s = model_segment_get(segment);
  if (segment && s) fprintf(out, " %s", s->name);
  fputc('\n', out);
}

}  // namespace

bool symfile_write(FILE* out, const char*) {
  std::vector<model_symbol*> syms;
  std::vector<model_line*> lines;
  for (uint32_t k = 0; k < vec_size(model.symbols); k++) syms.push_back(static_cast<model_symbol*>(vec_get(model.symbols, k)));
  for (uint32_t k = 0; k < vec_size(model.lines); k++) lines.push_back(static_cast<model_line*>(vec_get(model.lines, k)));
  std::stable_sort(syms.begin(), syms.end(), [](model_symbol* a, model_symbol* b) { return file_segment_less(a, b, a->value, b->value); });
  std::stable_sort(lines.begin(), lines.end(), [](model_line* a, model_line* b) { return file_segment_less(a, b, a->start, b->start); });
  uint32_t written = 0;
  bool locals = false;
  size_t i = 0, k = 0;
  while (i < lines.size() || k < syms.size()) {
    model_line* l = i < lines.size() ? lines[i] : nullptr;
    model_symbol* s = k < syms.size() ? syms[k] : nullptr;
    bool line_first = l && (!s || l->file < s->file ||
                            (l->file == s->file && ((l->segment == s->segment && l->start < s->value) || l->segment < s->segment)));
    if (line_first) {
      catch_up_files(out, l->file, &written, &locals);
      fprintf(out, "%lu %lX %X", static_cast<unsigned long>(l->number), static_cast<unsigned long>(l->start), l->segment);
      write_segment_name(out, l->segment);
      i++;
    } else {
      catch_up_files(out, s->file, &written, &locals);
      if (s->flags & MS_ABSOLUTE) {
        fprintf(out, "%s %lX\n", s->name, static_cast<unsigned long>(s->value));
      } else {
        fprintf(out, "%s %lX %X", s->name, static_cast<unsigned long>(s->value), s->segment);
        write_segment_name(out, s->segment);
      }
      k++;
    }
  }
  return true;
}
