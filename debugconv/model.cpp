// The debug model: the files, symbols, classes, segments, data blocks and
// line records that every reader fills and every writer reads, with the
// name and value tables that find them, and the post-processing that runs
// once between the last read and the first write: line ends, per-file
// arrays, and the placement, order, merging of data blocks and the widening
// of segments to hold them. Links between records are 1-based positions in
// the owning vector, 0 meaning none. Nothing is ever freed.
#include <algorithm>
#include <cstring>
#include <set>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "vantrel.h"
#include "xalloc.h"

sym_model model;

// ---- hashes ---------------------------------------------------------------------

// A leading '_' (with more after it) is skipped; then h = h*4 + c from the
// last character back to the first, characters taken as signed bytes.
uint32_t name_hash(const char* name) {
  if (name[0] == '_' && name[1]) name++;
  uint32_t h = 0;
  for (size_t i = strlen(name); i-- > 0;)
    h = h * 4 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[i])));
  return h;
}

uint32_t file_name_hash(const char* name) {
  char* lower = os_strlwr(xstrdup(name));
  uint32_t h = name_hash(lower);
  free(lower);
  return h;
}

size_t name_key_hash::operator()(std::string_view s) const {
  std::string text(s);
  return name_hash(text.c_str());
}
size_t file_key_hash::operator()(std::string_view s) const {
  std::string text(s);
  return file_name_hash(text.c_str());
}
bool file_key_equal::operator()(std::string_view a, std::string_view b) const {
  return a.size() == b.size() && os_strnicmp(a.data(), b.data(), a.size()) == 0;
}

// Frees every record and forgets it (tests and fuzz targets; a run never frees).
void model_reset() {
  for (uint32_t i = 0; i < vec_size(model.files); i++) {
    model_file* f = static_cast<model_file*>(vec_get(model.files, i));
    free(f->name);
    free(f->symbols);
    free(f->lines);
    free(f);
  }
  for (uint32_t i = 0; i < vec_size(model.symbols); i++) {
    model_symbol* s = static_cast<model_symbol*>(vec_get(model.symbols, i));
    free(s->name);
    free(s);
  }
  for (uint32_t i = 0; i < vec_size(model.classes); i++) {
    model_class* c = static_cast<model_class*>(vec_get(model.classes, i));
    free(c->name);
    free(c);
  }
  for (uint32_t i = 0; i < vec_size(model.segments); i++) {
    model_segment* g = static_cast<model_segment*>(vec_get(model.segments, i));
    free(g->name);
    free(g);
  }
  for (uint32_t i = 0; i < vec_size(model.data); i++) {
    model_data* d = static_cast<model_data*>(vec_get(model.data, i));
    free(d->bytes);
    free(d);
  }
  for (uint32_t i = 0; i < vec_size(model.lines); i++) free(vec_get(model.lines, i));
  for (vec* v : {model.files, model.symbols, model.classes, model.segments, model.data, model.lines})
    if (v) vec_free(v);
  model.by_name.clear();
  model.by_value.clear();
  model.files_by_name.clear();
  model.segments_by_name.clear();
  model.classes_by_name.clear();
  model.start_address = 0;
  model.has_start = false;
  model_init();
}

void model_init() {
  model.files = vec_new_sized(25);
  model.symbols = vec_new_sized(100);
  model.classes = vec_new_sized(30);
  model.segments = vec_new_sized(25);
  model.data = vec_new_sized(100);
  model.lines = vec_new_sized(100);
}

// ---- files ------------------------------------------------------------------------

// The cut looks only at the last path component, so "../obj/main" keeps its
// name whole and "src/main.c" becomes "src/main".
char* path_cut_extension(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  const char* dot = strrchr(base, '.');
  return dot ? xstrndup(path, static_cast<size_t>(dot - path)) : xstrdup(path);
}

static char* file_key(const char* name) {
  return run.strip_extensions ? path_cut_extension(name) : xstrdup(name);
}

uint32_t model_add_file(const char* name) {
  char* key = file_key(name);
  auto it = model.files_by_name.find(key);
  if (it != model.files_by_name.end()) {
    free(key);
    return it->second->index;
  }
  model_file* f = xnew<model_file>();
  f->name = key;
  vec_push(model.files, f);
  f->index = vec_size(model.files);
  model.files_by_name.emplace(f->name, f);
  return f->index;
}

model_file* model_find_file(const char* name) {
  if (!name) return nullptr;
  char* key = file_key(name);
  model_file* f = model_find_file_raw(key);
  free(key);
  return f;
}

model_file* model_find_file_raw(const char* name) {
  if (!name) return nullptr;
  auto it = model.files_by_name.find(name);
  return it == model.files_by_name.end() ? nullptr : it->second;
}

model_file* model_file_at(uint32_t index) {
  if (index == 0 || index > vec_size(model.files)) return nullptr;
  return static_cast<model_file*>(vec_get(model.files, index - 1));
}

// ---- symbols --------------------------------------------------------------------

// A file index that names no file is a reader's fault: the symbol is global.
void model_add_symbol(const char* name, uint32_t value, uint32_t segment, uint32_t file, uint32_t flags) {
  model_symbol* s = xnew<model_symbol>();
  s->name = xstrdup(name);
  s->value = value;
  s->segment = segment;
  s->file = model_file_at(file) ? file : 0;
  s->flags = flags;
  model.by_name.emplace(s->name, s);
  if (s->name[0] != 'F') model.by_value.emplace(value, s);
  if (s->file) model_file_at(s->file)->n_symbols++;
  vec_push(model.symbols, s);
}

model_symbol* model_find_symbol(const char* name) {
  auto it = model.by_name.find(name);
  return it == model.by_name.end() ? nullptr : it->second;
}

model_symbol* model_find_symbol_by_value(uint32_t value) {
  auto it = model.by_value.find(value);
  return it == model.by_value.end() ? nullptr : it->second;
}

model_symbol* model_find_local(const char* file, const char* name) {
  model_file* f = model_find_file(file);
  if (!f || !f->symbols) return nullptr;
  for (uint32_t i = 0; i < f->n_symbols; i++)
    if (strcmp(f->symbols[i]->name, name) == 0) return f->symbols[i];
  return nullptr;
}

static bool symbol_value(model_symbol* s, uint32_t* value, uint32_t* segment) {
  if (!s) return false;
  *value = s->value;
  *segment = s->segment;
  return true;
}

bool model_global_value(const char* name, uint32_t* value, uint32_t* segment) {
  return symbol_value(model_find_symbol(name), value, segment);
}

bool model_local_value(const char* file, const char* name, uint32_t* value, uint32_t* segment) {
  return symbol_value(model_find_local(file, name), value, segment);
}

// ---- lines, segments, classes, data ---------------------------------------------

void model_add_line(uint32_t number, uint32_t start, uint32_t segment, uint32_t file, uint32_t kind) {
  model_line* l = xnew<model_line>();
  l->number = number;
  l->start = start;
  l->segment = segment;
  l->file = model_file_at(file) ? file : 0;
  l->kind = kind;
  if (l->file) model_file_at(l->file)->n_lines++;
  vec_push(model.lines, l);
}

uint32_t model_add_segment(const char* name, uint32_t start, uint32_t length, uint32_t load, uint32_t group) {
  model_segment* s = xnew<model_segment>();
  s->name = xstrdup(name);
  s->start = start;
  s->length = length;
  s->load = load;
  s->group = group;
  vec_push(model.segments, s);
  model.segments_by_name.emplace(s->name, s);
  return vec_size(model.segments);
}

model_segment* model_find_segment(const char* name) {
  auto it = model.segments_by_name.find(name);
  return it == model.segments_by_name.end() ? nullptr : it->second;
}

model_segment* model_segment_get(uint32_t index) {
  if (index == 0 || index > vec_size(model.segments)) return nullptr;
  return static_cast<model_segment*>(vec_get(model.segments, index - 1));
}

uint32_t model_segment_at(uint32_t value, uint32_t group, uint32_t unit) {
  uint64_t address = static_cast<uint64_t>(value) * unit;
  for (uint32_t i = 0; i < vec_size(model.segments); i++) {
    model_segment* s = static_cast<model_segment*>(vec_get(model.segments, i));
    if (s->group == group && s->start <= address && address < static_cast<uint64_t>(s->start) + s->length) return i + 1;
  }
  return group;
}

model_class* model_add_class(const char* name, uint32_t low, uint32_t high, uint32_t b, uint32_t i) {
  model_class* c = xnew<model_class>();
  c->name = xstrdup(name);
  c->low = low;
  c->high = high;
  c->b = b;
  c->i = i;
  vec_push(model.classes, c);
  model.classes_by_name.emplace(c->name, c);
  return c;
}

model_class* model_find_class(const char* name) {
  auto it = model.classes_by_name.find(name);
  return it == model.classes_by_name.end() ? nullptr : it->second;
}

void model_add_data(uint32_t address, uint32_t length, const uint8_t* bytes, uint32_t segment) {
  model_data* d = xnew<model_data>();
  d->address = address;
  d->length = length;
  d->bytes = static_cast<uint8_t*>(xalloc(length ? length : 1));
  if (length) memcpy(d->bytes, bytes, length);
  d->segment = segment;
  vec_push(model.data, d);
}

// ---- post-processing ------------------------------------------------------------

namespace {

template <typename T> std::vector<T*> items_of(vec* v) {
  std::vector<T*> out;
  out.reserve(vec_size(v));
  for (uint32_t i = 0; i < vec_size(v); i++) out.push_back(static_cast<T*>(vec_get(v, i)));
  return out;
}

bool line_address_order(const model_line* a, const model_line* b) {
  if (a->start != b->start) return a->start < b->start;
  return a->number < b->number;
}

bool line_number_order(const model_line* a, const model_line* b) {
  if (a->number != b->number) return a->number < b->number;
  if (a->start != b->start) return a->start < b->start;
  return a->end < b->end;
}

// The segment bounds (load address and end of every segment with a
// length), in order, and for each stretch between two bounds the first
// segment that holds it (0: none).
struct segment_stretches {
  std::vector<uint64_t> bounds;
  std::vector<uint32_t> owner;   // owner[i] holds bounds[i] .. bounds[i + 1] - 1
};

segment_stretches stretches_of_segments() {
  segment_stretches st;
  std::vector<std::pair<uint64_t, int64_t>> events;   // (address, +index opens / -index closes)
  for (uint32_t k = 1; k <= vec_size(model.segments); k++) {
    const model_segment* s = model_segment_get(k);
    if (!s->length) continue;
    events.push_back({s->load, k});
    events.push_back({static_cast<uint64_t>(s->load) + s->length, -static_cast<int64_t>(k)});
  }
  std::sort(events.begin(), events.end());
  std::set<uint32_t> open;
  for (size_t i = 0; i < events.size();) {
    uint64_t at = events[i].first;
    for (; i < events.size() && events[i].first == at; i++) {
      if (events[i].second > 0) open.insert(static_cast<uint32_t>(events[i].second));
      else open.erase(static_cast<uint32_t>(-events[i].second));
    }
    st.bounds.push_back(at);
    st.owner.push_back(open.empty() ? 0 : *open.begin());
  }
  return st;
}

// Cuts each block at the segment bounds that lie inside it; the block keeps
// its first piece, the others are new blocks.
void split_at_segments(const std::vector<model_data*>& blocks) {
  segment_stretches st = stretches_of_segments();
  for (model_data* d : blocks) {
    uint64_t start = d->address, end = start + d->length;
    auto next = std::upper_bound(st.bounds.begin(), st.bounds.end(), start);
    if (next == st.bounds.end() || *next >= end) continue;   // no bound inside: no segment holds any of it
    uint8_t* bytes = d->bytes;
    uint64_t at = start;
    while (at < end) {
      auto bound = std::upper_bound(st.bounds.begin(), st.bounds.end(), at);
      uint64_t piece_end = bound == st.bounds.end() ? end : std::min<uint64_t>(*bound, end);
      uint32_t owner = bound == st.bounds.begin() ? 0 : st.owner[static_cast<size_t>(bound - st.bounds.begin()) - 1];
      uint32_t length = static_cast<uint32_t>(piece_end - at);
      const uint8_t* from = bytes + (at - start);
      if (at == start) {
        d->bytes = static_cast<uint8_t*>(xalloc(length));
        memcpy(d->bytes, from, length);
        d->length = length;
        d->segment = owner;
      } else {
        model_add_data(static_cast<uint32_t>(at), length, from, owner);
      }
      at = piece_end;
    }
    free(bytes);
  }
}

bool data_block_order(const model_data* a, const model_data* b) {
  if (a->segment != b->segment) return a->segment < b->segment;
  return a->address < b->address;
}

const char* segment_name(uint32_t index) {
  model_segment* s = model_segment_get(index);
  return s ? s->name : "";
}

int widest_segment_name() {
  size_t w = 0;
  for (uint32_t i = 1; i <= vec_size(model.segments); i++) w = std::max(w, strlen(segment_name(i)));
  return static_cast<int>(std::min<size_t>(w, 1000));
}

// Step 1: each line ends where the next one (by address) begins.
void set_line_ends() {
  std::vector<model_line*> lines = items_of<model_line>(model.lines);
  std::stable_sort(lines.begin(), lines.end(), line_address_order);
  for (size_t i = 0; i < lines.size(); i++) {
    model_line* l = lines[i];
    if (i + 1 == lines.size() || lines[i + 1]->start == l->start) {
      l->end = l->start;
    } else if (lines[i + 1]->start - l->start > 255) {
      msg_report(MSG_LINE_RANGE);
      l->end = l->start;
    } else {
      l->end = lines[i + 1]->start - 1;
    }
  }
}

// Step 2: each file's symbols and lines, in one pass over each vector.
void fill_file_arrays() {
  uint32_t n_files = vec_size(model.files);
  std::vector<std::vector<model_symbol*>> syms(n_files + 1);
  std::vector<std::vector<model_line*>> lines(n_files + 1);
  for (model_symbol* s : items_of<model_symbol>(model.symbols)) syms[s->file].push_back(s);
  for (model_line* l : items_of<model_line>(model.lines)) lines[l->file].push_back(l);
  int w = widest_segment_name();
  for (uint32_t i = 1; i <= n_files; i++) {
    model_file* f = model_file_at(i);
    if (run.verbose) fprintf(stderr, "\nFile: %s\nSymbols: %u\n", f->name, f->n_symbols);
    if (syms[i].size() < f->n_symbols) msg_report(MSG_SYMBOL_TABLES);
    f->symbols = xnew_array<model_symbol*>(f->n_symbols + 1);
    for (uint32_t k = 0; k < f->n_symbols; k++) {
      f->symbols[k] = syms[i][k];
      if (run.verbose >= 2)
        fprintf(stderr, "\t%-*s %-8lX %s\n", w, segment_name(syms[i][k]->segment),
                static_cast<unsigned long>(syms[i][k]->value), syms[i][k]->name);
    }
    if (run.verbose) fprintf(stderr, "Lines: %u\n", f->n_lines);
    if (lines[i].size() < f->n_lines) msg_report(MSG_LINE_TABLES);
    lines[i].resize(f->n_lines);
    std::stable_sort(lines[i].begin(), lines[i].end(), line_number_order);
    f->lines = xnew_array<model_line*>(f->n_lines + 1);
    for (uint32_t k = 0; k < f->n_lines; k++) {
      model_line* l = f->lines[k] = lines[i][k];
      if (run.verbose >= 2)
        fprintf(stderr, "\t%5.5lu: %lX-%lX %s\n", static_cast<unsigned long>(l->number),
                static_cast<unsigned long>(l->start), static_cast<unsigned long>(l->end), segment_name(l->segment));
    }
  }
}

// Step 3: a block not yet placed goes to the first segment whose load range
// holds it. A block that no segment holds whole (a hex record running from
// the end of one psect into the next) is cut at the segment bounds inside
// it, and each piece goes to the first segment that holds the piece.
void place_data_blocks() {
  std::vector<model_data*> unplaced;
  for (model_data* d : items_of<model_data>(model.data)) {
    if (d->segment) continue;
    for (uint32_t k = 1; k <= vec_size(model.segments); k++) {
      model_segment* s = model_segment_get(k);
      if (s->load <= d->address &&
          static_cast<uint64_t>(d->address) + d->length <= static_cast<uint64_t>(s->load) + s->length) {
        d->segment = k;
        break;
      }
    }
    if (!d->segment && d->length > 1) unplaced.push_back(d);
  }
  if (!unplaced.empty()) split_at_segments(unplaced);
}

// Steps 4 and 5: sort by segment and address; blocks that touch in one segment merge.
void merge_data_blocks() {
  std::vector<model_data*> blocks = items_of<model_data>(model.data);
  std::stable_sort(blocks.begin(), blocks.end(), data_block_order);
  std::vector<model_data*> kept;
  for (model_data* d : blocks) {
    model_data* k = kept.empty() ? nullptr : kept.back();
    if (k && k->segment == d->segment && static_cast<uint64_t>(k->address) + k->length == d->address &&
        static_cast<uint64_t>(k->length) + d->length <= 0xFFFFFFFFu) {
      k->bytes = static_cast<uint8_t*>(xrealloc(k->bytes, static_cast<size_t>(k->length) + d->length));
      if (d->length) memcpy(k->bytes + k->length, d->bytes, d->length);
      k->length += d->length;
      free(d->bytes);   // merged into k: the block itself goes
      free(d);
    } else {
      kept.push_back(d);
    }
  }
  vec_clear(model.data);
  uint64_t total = 0;
  for (model_data* d : kept) {
    vec_push(model.data, d);
    total += d->length;
  }
  if (!run.verbose) return;
  fprintf(stderr, "\nData blocks: %u, total size %lX\n", vec_size(model.data), static_cast<unsigned long>(total));
  if (run.verbose < 2) return;
  for (model_data* d : kept) {
    fprintf(stderr, "\t%lX-%lX", static_cast<unsigned long>(d->address),
            static_cast<unsigned long>(d->address + d->length - 1));
    if (model_segment_get(d->segment)) fprintf(stderr, " %s", segment_name(d->segment));
    else fprintf(stderr, " seg %d", static_cast<int>(d->segment) - 1);
    fprintf(stderr, "\n");
  }
}

// Step 6: a segment grows to hold the first block placed in it.
void widen_segments() {
  std::unordered_map<uint32_t, model_data*> first;
  for (model_data* d : items_of<model_data>(model.data)) first.emplace(d->segment, d);
  for (uint32_t k = 1; k <= vec_size(model.segments); k++) {
    model_segment* s = model_segment_get(k);
    auto it = first.find(k);
    if (it == first.end()) continue;
    model_data* d = it->second;
    uint64_t end = static_cast<uint64_t>(s->load) + s->length;
    if (d->address < s->load && d->length != 0) {
      s->start -= s->load - d->address;
      s->load = d->address;
    }
    end = std::max(end, static_cast<uint64_t>(d->address) + d->length);
    s->length = static_cast<uint32_t>(std::max<uint64_t>(s->length, end - s->load));
  }
}

void print_segments() {
  if (!run.verbose) return;
  int w = widest_segment_name();
  fprintf(stderr, "\nSegments: %u\n", vec_size(model.segments));
  for (uint32_t k = 1; k <= vec_size(model.segments); k++) {
    model_segment* s = model_segment_get(k);
    fprintf(stderr, "\t%-*s %lX", w, s->name, static_cast<unsigned long>(s->start));
    if (s->length) fprintf(stderr, "-%lX", static_cast<unsigned long>(s->start + s->length - 1));
    if (s->load != s->start) fprintf(stderr, " Load@%lX", static_cast<unsigned long>(s->load));
    fprintf(stderr, "\n");
  }
  fprintf(stderr, "\n");
}

}  // namespace

void model_finish() {
  if (run.verbose)
    fprintf(stderr, "\nFiles: %d, syms: %d, lines: %d\n", static_cast<int>(vec_size(model.files)),
            static_cast<int>(vec_size(model.symbols)), static_cast<int>(vec_size(model.lines)));
  if (vec_size(model.lines)) set_line_ends();     // 1: line ends
  fill_file_arrays();                             // 2: per-file arrays
  if (vec_size(model.data)) {
    place_data_blocks();                          // 3: placement
    merge_data_blocks();                          // 4, 5: order and merging
    widen_segments();                             // 6: segments widened
  }
  print_segments();
  fflush(stderr);
}
