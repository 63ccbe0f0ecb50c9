// The COD debug file (".COD", key cod): 512-byte blocks, block 0 a
// directory of the other tables, written last. The converter writes it from
// the model and the scope tree, recognises it and dumps it; it never reads
// one back. All 16-bit numbers are little-endian whatever -b says; the one
// 32-bit number (a long symbol's value) is big-endian.
//
//   1  memory map        start, last address per data block, 128 to a block
//   2  code blocks       the image in 512-byte windows, indexed from the directory
//   3  line numbers      file, flags, line, address (6 bytes, 85 to a block)
//   4  file names        counted strings of 64 bytes, 8 to a block
//   5  short symbols     counted name (12), type, value (16 bytes, 32 to a block)
//   6  long symbols      length, name, 16-bit type, 32-bit value, never across blocks
//   7  locals            "__LOCAL" block headers, each followed by its variables
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <unordered_map>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "vantrel.h"
#include "xalloc.h"

namespace {

constexpr size_t BLOCK = 512;
constexpr uint32_t MS_DESCRIBED = 8;          // model_symbol flag: the scope tree describes it
constexpr const char* NOTICE = "Copyright (c) MOR-VEL Software";
static_assert(std::char_traits<char>::length(NOTICE) == 30);

// Directory offsets.
enum : size_t {
  D_SOURCE = 256, D_DATE = 320, D_TIME = 328, D_VERSION = 330, D_COMPILER = 350, D_NOTICE = 362,
  D_SYMTAB = 426, D_NAMTAB = 430, D_LSTTAB = 434, D_ADDR = 438, D_HIGHADDR = 439, D_MEMMAP = 443, D_LOCALS = 447,
  D_CODTYP = 451, D_PROCESSOR = 453, D_LSYMTAB = 462, D_MESSTAB = 466,
};

// COD type codes the writer produces.
enum : uint8_t {
  C_BYTE = 2, C_INT = 3, C_UBYTE = 4, C_UINT = 5, C_POINTER = 6, BYTE_ARRAY = 12, U_BYTE_ARRAY = 13,
  WORD_ARRAY = 14, U_WORD_ARRAY = 15, FUNC_VOID_NONE = 16, PFUN_VOID_NONE = 31, C_VOID = 67, C_STRUCT = 77,
  T_LOCAL = 139, BIT_0 = 145, UINT32 = 159, SINT32 = 160, T_FLOAT = 163, FLOAT24 = 166, FLOAT32 = 167,
  ADDRESS = 46,
};

// The data space a simulator models as registers: 4 KiB.
constexpr uint32_t REGISTER_FILE = 0x1000;

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// ---- the writer's state ------------------------------------------------------------

// One block of locals: its address range and its variables.
struct cod_block {
  uint32_t start = 0, end = 0;
  std::vector<scope_node*> nodes;     // a function body's own node first
  bool is_function = false;
};

// A line or a symbol of a file, placed by address.
struct cod_line_item {
  const model_line* line = nullptr;
  const model_symbol* symbol = nullptr;
  uint32_t file = 0;                  // model file index
  uint32_t address = 0;
  uint32_t span = 0;
};

struct cod_writer {
  FILE* out = nullptr;
  const char* path = "";
  uint8_t dir[BLOCK] = {};
  uint16_t next_block = 1;
  std::vector<std::string> file_names;          // the file-name table
  std::unordered_map<std::string, uint32_t> file_numbers;   // its index by name
  std::vector<scope_node*> variables;           // scope variables (externs)
  std::vector<cod_block> blocks;                // kept local blocks
  std::vector<std::string> code_names;          // -n, or CODE and ENTRY
};

void put_pstring(uint8_t* field, const char* text, size_t size) {
  memset(field, 0, size);
  size_t n = std::min(strlen(text), size - 1);
  field[0] = static_cast<uint8_t>(n);
  memcpy(field + 1, text, n);
}

std::string get_pstring(const uint8_t* field, size_t size) {
  size_t n = std::min<size_t>(field[0], size - 1);
  return std::string(reinterpret_cast<const char*>(field + 1), n);
}

void write_block(cod_writer* w, const uint8_t* b) {
  if (fwrite(b, 1, BLOCK, w->out) != BLOCK) msg_report(MSG_WRITE_ERROR, w->path);
  w->next_block++;
}

// A table written block by block: fills, writes when full, records first/last.
struct table_out {
  cod_writer* w;
  size_t dir_field;                   // directory offset of the first/last pair
  uint8_t block[BLOCK] = {};
  size_t used = 0;                    // bytes used in block
  uint16_t first = 0, last = 0;
  table_out(cod_writer* writer, size_t field) : w(writer), dir_field(field) {}
  void flush() {
    if (!used) return;
    if (!first) first = w->next_block;
    last = w->next_block;
    write_block(w, block);
    memset(block, 0, BLOCK);
    used = 0;
  }
  // Room for an entry of n bytes in a block of at most limit bytes.
  uint8_t* entry(size_t n, size_t limit = BLOCK) {
    if (used + n > limit) flush();
    uint8_t* p = block + used;
    used += n;
    return p;
  }
  void finish() {
    flush();
    put16(w->dir + dir_field, first);
    put16(w->dir + dir_field + 2, last);
  }
};

std::string strip_underscore(const char* name) {
  return run.strip_underscore && name[0] == '_' ? std::string(name + 1) : std::string(name);
}

// ---- type codes ----------------------------------------------------------------

uint8_t code_at(const type_chain* c, uint32_t i);

uint8_t basic_code(const type_elem& e) {
  if (run.fake_locals) return T_LOCAL;
  switch (e.value) {
    case BC_VOID: return C_VOID;
    case BC_SIGNED: return e.size == 1 ? C_BYTE : e.size == 2 ? C_INT : e.size == 4 ? SINT32 : 0;
    case BC_UNSIGNED: return e.size == 1 ? C_UBYTE : e.size == 2 ? C_UINT : e.size == 4 ? UINT32 : 0;
    case BC_FLOAT: return e.size == 3 ? FLOAT24 : e.size == 4 ? FLOAT32 : T_FLOAT;
    case BC_BIT: return BIT_0;
    default: return 0;
  }
}

uint8_t array_code(const type_chain* c, uint32_t i) {
  if (run.fake_locals) return T_LOCAL;
  switch (i ? code_at(c, i - 1) : 0) {
    case C_INT: return WORD_ARRAY;
    case C_UBYTE: return U_BYTE_ARRAY;
    case C_UINT: return U_WORD_ARRAY;
    default: return BYTE_ARRAY;
  }
}

// The code of the type up to element i; qualifiers are passed over.
uint8_t code_at(const type_chain* c, uint32_t i) {
  while (c->elems[i].kind == TK_QUALIFIER) {
    if (i == 0) return 0;
    i--;
  }
  const type_elem& e = c->elems[i];
  switch (e.kind) {
    case TK_BASIC: return basic_code(e);
    case TK_FUNCTION: return FUNC_VOID_NONE;
    case TK_POINTER: return i && code_at(c, i - 1) == FUNC_VOID_NONE ? PFUN_VOID_NONE : C_POINTER;
    case TK_ENUM: return run.fake_locals ? T_LOCAL : 0;
    case TK_STRUCT: return run.fake_locals ? T_LOCAL : C_STRUCT;
    case TK_ARRAY: return array_code(c, i);
    default: return 0;
  }
}

}  // namespace

uint8_t cod_type_code(const type_chain* chain) {
  if (!chain || !chain->count) return 0;
  return code_at(chain, chain->count - 1);
}

uint32_t cod_line_address(const model_file* f, uint32_t number) {
  if (!f || !f->n_lines) return 0;
  uint32_t lo = 0, hi = f->n_lines;   // the first line above number
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (f->lines[mid]->number <= number) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return 0;
  const model_line* found = f->lines[lo - 1];
  if (found->number == number) return found->start;
  if (lo < f->n_lines) return f->lines[lo]->start - 1;
  return found->start + 1;
}

namespace {

// A code that makes a simulator take the symbol for a register of its own
// type. A scalar outside the register file (a constant in program memory, a
// bound such as __ramtop) is written as a plain address instead: gpsim
// takes such a register past its data memory and crashes loading the file.
bool is_register_code(uint8_t code) {
  switch (code) {
    case C_BYTE: case C_INT: case C_UBYTE: case C_UINT: case C_POINTER: case PFUN_VOID_NONE:
    case UINT32: case SINT32: case T_FLOAT: case FLOAT24: case FLOAT32:
      return true;
    default:
      return false;
  }
}

// A variable's type code and value as stored: bit variables as bit_0..bit_7 of
// their byte, scalars outside the register file as addresses.
void code_and_value(scope_node* v, uint8_t* code, uint32_t* value) {
  locate_result where;
  bool located = current_machine && current_machine->locate(v, v->parent, &where);
  *value = located ? where.value : 0;
  *code = cod_type_code(v->type);
  if (*code == BIT_0) {
    *code = static_cast<uint8_t>(BIT_0 + (*value & 7));
    *value /= 8;
  }
  if (is_register_code(*code) && *value >= REGISTER_FILE) *code = ADDRESS;
}

bool is_code_segment(const cod_writer* w, uint32_t segment) {
  model_segment* s = model_segment_get(segment);
  if (!s) return false;
  for (const std::string& n : w->code_names)
    if (n == s->name) return true;
  return false;
}

uint8_t symbol_code(const cod_writer* w, const model_symbol* s) {
  if (!s->segment) return T_LOCAL;
  if (is_code_segment(w, s->segment)) return FUNC_VOID_NONE;
  return s->value >= REGISTER_FILE ? ADDRESS : C_BYTE;
}

// A file's index in the file-name table (added on first use). The line
// table holds it in one byte: files beyond the 255th get 255 and no lines.
uint32_t file_index(cod_writer* w, const char* name) {
  auto [it, added] = w->file_numbers.try_emplace(name, static_cast<uint32_t>(w->file_names.size()));
  if (added) {
    if (it->second >= 255) it->second = 255;
    else w->file_names.push_back(name);
  }
  return it->second;
}

// ---- the directory and the image -----------------------------------------------------

}  // namespace

// The processor as gputils writes it and gpsim looks it up: lower case,
// without a "PIC" or "P" in front of the digits ("18F452", "PIC18F452" and
// "p18f452" are all "18f452").
std::string cod_processor_name(const char* processor) {
  std::string name;
  for (const char* p = processor; *p; p++) name += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  for (const char* prefix : {"pic", "p"}) {
    size_t n = strlen(prefix);
    if (name.compare(0, n, prefix) == 0 && name.size() > n && isdigit(static_cast<unsigned char>(name[n]))) {
      name.erase(0, n);
      break;
    }
  }
  return name;
}

namespace {

// The date and time of writing; SOURCE_DATE_EPOCH, when set, stands for now.
void fill_directory(cod_writer* w) {
  put_pstring(w->dir + D_SOURCE, w->path, 64);
  const char* epoch = os_getenv("SOURCE_DATE_EPOCH");
  time_t now = epoch && *epoch ? static_cast<time_t>(strtoll(epoch, nullptr, 10)) : os_time();
  struct tm t {};
  if (epoch && *epoch) gmtime_r(&now, &t);
  else localtime_r(&now, &t);
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char date[16];
  snprintf(date, sizeof date, "%2d%s%02d", t.tm_mday, months[t.tm_mon % 12], t.tm_year % 100);
  put_pstring(w->dir + D_DATE, date, 8);
  put16(w->dir + D_TIME, static_cast<uint32_t>(t.tm_hour * 100 + t.tm_min));
  put_pstring(w->dir + D_VERSION, "", 20);
  put_pstring(w->dir + D_COMPILER, "MOR-VEL", 12);
  put_pstring(w->dir + D_NOTICE, NOTICE, 64);
  put16(w->dir + D_CODTYP, 1);
  put_pstring(w->dir + D_PROCESSOR, cod_processor_name(run.processor).c_str(), 9);
}

void write_memory_map(cod_writer* w) {
  table_out t(w, D_MEMMAP);
  for (uint32_t k = 0; k < vec_size(model.data); k++) {
    const model_data* d = static_cast<const model_data*>(vec_get(model.data, k));
    uint8_t* e = t.entry(4);
    put16(e, d->address);
    put16(e + 2, d->address + d->length - 1);
  }
  t.finish();
}

// The image in 512-byte windows, in address order; windows below 128 are indexed.
void write_code_blocks(cod_writer* w) {
  std::map<uint32_t, std::vector<uint8_t>> windows;
  for (uint32_t k = 0; k < vec_size(model.data); k++) {
    const model_data* d = static_cast<const model_data*>(vec_get(model.data, k));
    for (uint32_t i = 0; i < d->length; i++) {
      uint32_t a = d->address + i;
      std::vector<uint8_t>& win = windows[a / BLOCK];
      if (win.empty()) win.resize(BLOCK, 0);
      win[a % BLOCK] = d->bytes[i];
    }
  }
  for (auto& [window, image] : windows) {
    if (window < 128) put16(w->dir + 2 * window, w->next_block);
    write_block(w, image.data());
  }
}

// ---- line numbers ------------------------------------------------------------------

std::vector<cod_line_item> line_items() {
  std::vector<cod_line_item> items;
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    for (uint32_t i = 0; i < file->n_lines; i++) items.push_back({file->lines[i], nullptr, f, file->lines[i]->start, 0});
    for (uint32_t i = 0; i < file->n_symbols; i++)
      items.push_back({nullptr, file->symbols[i], f, file->symbols[i]->value, 0});
  }
  std::stable_sort(items.begin(), items.end(), [](const cod_line_item& a, const cod_line_item& b) {
    if (a.address != b.address) return a.address < b.address;
    if (!a.line != !b.line) return a.line != nullptr;
    return a.line && a.line->number < b.line->number;
  });
  for (size_t i = 0; i + 1 < items.size(); i++)
    items[i].span = items[i + 1].line ? items[i + 1].address - items[i].address : 0;
  std::stable_sort(items.begin(), items.end(), [](const cod_line_item& a, const cod_line_item& b) {
    if (!a.line != !b.line) return a.line == nullptr;
    if (!a.line) return false;
    if (a.file != b.file) return a.file < b.file;
    return a.line->number < b.line->number;
  });
  return items;
}

void line_entry(table_out* t, uint8_t file, uint8_t flags, uint32_t line, uint32_t address) {
  uint8_t* e = t->entry(6, 85 * 6);
  e[0] = file;
  e[1] = flags;
  put16(e + 2, line);
  put16(e + 4, address);
}

void write_line_table(cod_writer* w) {
  model_segment* code = model_find_segment("CODE");
  uint32_t code_index = 0;
  for (uint32_t k = 1; code && k <= vec_size(model.segments); k++)
    if (model_segment_get(k) == code) code_index = k;
  table_out t(w, D_LSTTAB);
  uint32_t previous_file = 0, last_line = 0;
  for (const cod_line_item& item : line_items()) {
    if (!item.line) continue;
    uint32_t index = file_index(w, model_file_at(item.file)->name);
    if (index >= 255) continue;
    uint8_t fi = static_cast<uint8_t>(index);
    if (item.file != previous_file) {
      line_entry(&t, fi, 0xFF, 0, 0);
      previous_file = item.file;
      last_line = 0;
    }
    if (item.line->number > 0xFFFF) continue;          // no place for it in the 16-bit field
    for (uint32_t n = last_line + 1; n < item.line->number; n++) line_entry(&t, fi, 0x90, n, 0);
    last_line = item.line->number;
    if (!code_index || item.line->segment != code_index) continue;
    // One entry per address of the line, within the 16-bit address field.
    uint64_t count = std::max<uint32_t>(1, item.span);
    for (uint64_t k = 0; k < count && item.address + k <= 0xFFFF; k++)
      line_entry(&t, fi, k ? 0x00 : 0x80, item.line->number, static_cast<uint32_t>(item.address + k));
  }
  t.finish();
}

// ---- the scope walk -------------------------------------------------------------------

bool locate(scope_node* v, scope_node* scope) {
  locate_result where;
  return current_machine && current_machine->locate(v, scope, &where);
}

void collect(cod_writer* w, scope_node* node) {
  cod_block b;
  model_file* f = node->file ? model_find_file(node->file) : nullptr;
  if (f) {
    b.start = cod_line_address(f, node->first_line);
    b.end = cod_line_address(f, node->last_line);
  }
  b.is_function = node->kind == SK_FUNC;
  // A function's block is its code: from its address to the byte before
  // "__end_of" and its name (without that symbol, to its last line). The
  // line before a function's first line with code belongs to the code before
  // it, and the first function of a file has none.
  if (b.is_function && node->function && (node->function->flags & SN_RESOLVED)) {
    b.start = node->function->cached_value;
    uint32_t end = 0, segment = 0;
    if (model_global_value((std::string("__end_of") + node->function->name).c_str(), &end, &segment) && end > b.start)
      b.end = end - 1;
    b.end = std::max(b.end, b.start);
  }
  if (b.is_function && node->function) b.nodes.push_back(node->function);
  for (scope_node* c : node->children) {
    if (c->kind == SK_EXTERN && locate(c, node)) {
      w->variables.push_back(c);
      if (model_symbol* s = model_find_symbol(c->name)) s->flags |= MS_DESCRIBED;
    } else if ((c->kind == SK_STATIC || c->kind == SK_AUTO || c->kind == SK_PARAM || c->kind == SK_REG) &&
               locate(c, node)) {
      b.nodes.push_back(c);
    }
  }
  bool keep = !b.nodes.empty() && b.start != 0 && (!run.fake_locals || (b.is_function && b.nodes.size() > 1));
  if (keep) w->blocks.push_back(b);
  for (scope_node* c : node->children) {
    if (c->kind == SK_FUNC) {
      if (c->function) locate(c->function, node);
      collect(w, c);
    } else if (c->kind == SK_MODULE || c->kind == SK_BLOCK) {
      collect(w, c);
    }
  }
}

std::vector<model_symbol*> model_symbols_to_write() {
  std::vector<model_symbol*> out;
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    for (uint32_t i = 0; i < file->n_symbols; i++) {
      model_symbol* s = file->symbols[i];
      if ((!(s->flags & MS_LOCAL) || run.strip_underscore) && !(s->flags & MS_DESCRIBED)) out.push_back(s);
    }
  }
  return out;
}

// ---- symbol tables ---------------------------------------------------------------------

void short_entry(table_out* t, const std::string& name, uint8_t code, uint32_t value) {
  uint8_t* e = t->entry(16);
  put_pstring(e, name.c_str(), 13);
  e[13] = code;
  put16(e + 14, value);
}

void long_entry(table_out* t, const std::string& name, uint16_t code, uint32_t value) {
  size_t n = std::min<size_t>(name.size(), 255);
  uint8_t* e = t->entry(n + 7);
  e[0] = static_cast<uint8_t>(n);
  memcpy(e + 1, name.data(), n);
  put16(e + 1 + n, code);
  e[n + 3] = static_cast<uint8_t>(value >> 24);
  e[n + 4] = static_cast<uint8_t>(value >> 16);
  e[n + 5] = static_cast<uint8_t>(value >> 8);
  e[n + 6] = static_cast<uint8_t>(value);
}

void write_names(cod_writer* w) {
  table_out t(w, D_NAMTAB);
  for (const std::string& name : w->file_names) put_pstring(t.entry(64), name.c_str(), 63);
  t.finish();
}

void write_short_symbols(cod_writer* w, const std::vector<model_symbol*>& syms) {
  table_out t(w, D_SYMTAB);
  for (scope_node* v : w->variables) {
    uint8_t code;
    uint32_t value;
    code_and_value(v, &code, &value);
    short_entry(&t, v->name, code, value);
  }
  for (const model_symbol* s : syms) short_entry(&t, s->name, symbol_code(w, s), s->value);
  t.finish();
}

void write_long_symbols(cod_writer* w, const std::vector<model_symbol*>& syms) {
  table_out t(w, D_LSYMTAB);
  for (scope_node* v : w->variables) {
    uint8_t code;
    uint32_t value;
    code_and_value(v, &code, &value);
    long_entry(&t, strip_underscore(v->name), code, value);
  }
  if (run.fake_locals) {
    for (const cod_block& b : w->blocks) {
      std::string prefix = strip_underscore(b.nodes[0]->name).substr(0, 126) + ".";
      for (size_t i = 1; i < b.nodes.size(); i++) {
        uint8_t code;
        uint32_t value;
        code_and_value(b.nodes[i], &code, &value);
        long_entry(&t, prefix + strip_underscore(b.nodes[i]->name), code, value);
      }
    }
  }
  for (const model_symbol* s : syms) long_entry(&t, strip_underscore(s->name), symbol_code(w, s), s->value);
  t.finish();
}

void write_locals(cod_writer* w) {
  table_out t(w, D_LOCALS);
  for (const cod_block& b : w->blocks) {
    uint8_t* h = t.entry(16);
    put_pstring(h, "__LOCAL", 8);
    // The block's first and last code addresses, as the line table and the
    // symbols give them, each a 32-bit little-endian number.
    put16(h + 8, b.start & 0xFFFF);
    put16(h + 10, b.start >> 16);
    put16(h + 12, b.end & 0xFFFF);
    put16(h + 14, b.end >> 16);
    for (scope_node* v : b.nodes) {
      uint8_t code;
      uint32_t value;
      code_and_value(v, &code, &value);
      short_entry(&t, strip_underscore(v->name), code, value);
    }
  }
  t.finish();
}

}  // namespace

bool cod_write(FILE* out, const char* path) {
  cod_writer w;
  w.out = out;
  w.path = path;
  w.code_names = run.classes.empty() ? std::vector<std::string>{"CODE", "ENTRY"} : run.classes;
  fill_directory(&w);
  uint8_t zero[BLOCK] = {};
  write_block(&w, zero);                              // the directory's place
  w.next_block = 1;
  write_memory_map(&w);                               // 1: memory map
  write_code_blocks(&w);                              // 2: code blocks
  write_line_table(&w);                               // 3: line numbers
  if (scope_root)                                     // the scope walk
    for (scope_node* m : scope_root->children)
      if (m->kind == SK_MODULE) collect(&w, m);
  std::vector<model_symbol*> syms = model_symbols_to_write();
  write_names(&w);                                    // 4: file names
  write_short_symbols(&w, syms);                      // 5: short symbols
  write_long_symbols(&w, syms);                       // 6: long symbols
  if (!run.fake_locals) write_locals(&w);             // 7: locals
  if (fseek(out, 0, SEEK_SET) != 0 || fwrite(w.dir, 1, BLOCK, out) != BLOCK) msg_report(MSG_WRITE_ERROR, path);
  fseek(out, 0, SEEK_END);
  return true;
}

// ---- recognising and dumping ------------------------------------------------------------

bool cod_check(src_file* in) {
  if (in->size < BLOCK) return false;
  if (in->data[D_DATE] > 7) return false;
  std::string date = get_pstring(in->data + D_DATE, 8);
  return date.size() >= 4 && isdigit(static_cast<unsigned char>(date[1])) &&
         isalpha(static_cast<unsigned char>(date[2])) && isalpha(static_cast<unsigned char>(date[3]));
}

namespace {

const char* const type_names[184] = {
    "a_reg", "x_reg", "c_byte", "c_int", "c_ubyte", "c_uint", "c_pointer", "c_upointer", "table", "m_byte",
    "m_boolean", "m_index", "byte_array", "u_byte_array", "word_array", "u_word_array", "func_void_none",
    "func_void_byte", "func_void_twobyte", "func_void_long", "func_void_undef", "func_int_none", "func_int_byte",
    "func_int_twobyte", "func_int_long", "func_int_undef", "func_long_none", "func_long_byte", "func_long_twobyte",
    "func_long_long", "func_long_undef", "pfun_void_none", "pfun_void_byte", "pfun_void_twobyte", "pfun_void_long",
    "pfun_void_undef", "pfun_int_none", "pfun_int_byte", "pfun_int_twobyte", "pfun_int_long", "pfun_int_undef",
    "pfun_long_none", "pfun_long_byte", "pfun_long_twobyte", "pfun_long_long", "pfun_long_undef", "address",
    "constant", "bad_und", "br_und", "upper_und", "byte_und", "add_und", "m_keyword", "add_mi_und", "vector",
    "port_w", "port_r", "port_rw", "port_rmw", "endif", "exundef", "macro_t", "macro_s", "macro_a", "macro_c",
    "c_keyword", "c_void", "c_enum", "c_typedef1", "c_utypedef1", "c_typedef2", "c_utypedef2", "cp_typedef1",
    "cp_utypedef1", "cp_typedef2", "cp_utypedef2", "c_struct", "i_struct", "l_const", "s_short", "s_ushort",
    "s_long", "s_ulong", "sa_short", "sa_ushort", "sa_long", "sa_ulong", "sp_short", "sp_ushort", "sp_long",
    "sp_ulong", "FixedPointer", "PointerFunction", "cc_reg", "PtrF_void_none", "PtrF_void_byte",
    "PtrF_void_twobyte", "PtrF_void_long", "PtrF_void_undef", "PtrF_int_none", "PtrF_int_byte", "PtrF_int_twobyte",
    "PtrF_int_long", "PtrF_int_undef", "PtrF_long_none", "PtrF_long_byte", "PtrF_long_twobyte", "PtrF_long_long",
    "PtrF_long_undef", "PfAR_void_none", "PfAR_void_byte", "PfAR_void_twobyte", "PfAR_void_long",
    "PfAR_void_undef", "PfAR_int_none", "PfAR_int_byte", "PfAR_int_twobyte", "PfAR_int_long", "PfAR_int_undef",
    "PfAR_long_none", "PfAR_long_byte", "PfAR_long_twobyte", "PfAR_long_long", "PfAR_long_undef", "FWDlit",
    "PFunc", "mgoto", "mcgoto", "mcgoto2", "mcgoto3", "mcgoto4", "mcgoto74", "mcgoto17", "mccall17", "mcall",
    "mc_call", "res_word", "local", "unknown", "varlabel", "c_extern", "c_global", "segment", "Bankaddr", "bit_0",
    "bit_1", "bit_2", "bit_3", "bit_4", "bit_5", "bit_6", "bit_7", "debug", "Name_ID", "User_ID", "size_of",
    "uint24", "sint24", "uint32", "sint32", "fixed1616", "fixed168", "float", "ConstantFloat", "f_list", "float24",
    "float32", "s_sint24", "s_uint24", "p_sint24", "p_uint24", "s_sint32", "s_uint32", "p_sint32", "p_uint32",
    "s_fixed168", "p_fixed168", "s_fixed1616", "p_fixed1616", "s_float", "p_float", "s_float24", "p_float24"};
static_assert(std::size(type_names) == 184);

// Block n of the input, or none when the file does not hold it.
const uint8_t* block_at(const src_file* in, uint32_t n) {
  if (static_cast<uint64_t>(n) * BLOCK + BLOCK > in->size) return nullptr;
  return in->data + static_cast<size_t>(n) * BLOCK;
}

// Every block from first to last, or fatal 619 when one is missing.
template <typename F> void each_block(const src_file* in, const uint8_t* dir, size_t field, F fn) {
  uint16_t first = get16(dir + field), last = get16(dir + field + 2);
  if (!first) return;
  for (uint32_t n = first; n <= last; n++) {
    const uint8_t* b = block_at(in, n);
    if (!b) {
      msg_report(MSG_COD_SYMBOLS);
      return;
    }
    fn(b);
  }
}

void dump_symbol(FILE* out, const uint8_t* e) {
  std::string name = get_pstring(e, 13);
  fprintf(out, "\t%-14.12s", name.c_str());
  uint8_t code = e[13];
  int width;
  if (code >= 1 && code <= 183) {
    fprintf(out, " (%s)", type_names[code]);
    width = static_cast<int>(std::min<size_t>(strlen(type_names[code]), 20));
  } else {
    fprintf(out, " (%2.2X)", code);
    width = 2;
  }
  fprintf(out, "%*s%5.4X\n", 20 - width, "", get16(e + 14));
}

void dump_directory(FILE* out, const uint8_t* d) {
  fprintf(out, "Source:\t%s\n", get_pstring(d + D_SOURCE, 64).c_str());
  fprintf(out, "Date:\t%s\t", get_pstring(d + D_DATE, 8).c_str());
  fprintf(out, "Time:\t%2.2d:%2.2d\n", get16(d + D_TIME) / 100, get16(d + D_TIME) % 100);
  fprintf(out, "Version:%s\t", get_pstring(d + D_VERSION, 20).c_str());
  fprintf(out, "Compiler: %s\n", get_pstring(d + D_COMPILER, 12).c_str());
  fprintf(out, "Notice:\t%s\n", get_pstring(d + D_NOTICE, 64).c_str());
  fprintf(out, "Symtab:\t%d/%d; Namtab: %d/%d; Lsttab: %d/%d\n", get16(d + D_SYMTAB), get16(d + D_SYMTAB + 2),
          get16(d + D_NAMTAB), get16(d + D_NAMTAB + 2), get16(d + D_LSTTAB), get16(d + D_LSTTAB + 2));
  fprintf(out, "Addr:\t%d, highaddr %X\n", d[D_ADDR], get16(d + D_HIGHADDR));
  fprintf(out, "Memmap:\t%d/%d; Locals: %d/%d; Lsymtab %d/%d; Messtab %d/%d\n", get16(d + D_MEMMAP),
          get16(d + D_MEMMAP + 2), get16(d + D_LOCALS), get16(d + D_LOCALS + 2), get16(d + D_LSYMTAB),
          get16(d + D_LSYMTAB + 2), get16(d + D_MESSTAB), get16(d + D_MESSTAB + 2));
  fprintf(out, "Codtyp:\t%d; Processor %s\n", get16(d + D_CODTYP), get_pstring(d + D_PROCESSOR, 9).c_str());
}

// The code blocks the directory lists, their bytes under -v; false after the message.
bool dump_code(src_file* in, FILE* out, const uint8_t* d) {
  for (uint32_t k = 0; k < 128; k++) {
    uint16_t n = get16(d + 2 * k);
    if (!n) continue;
    fprintf(out, "Code: 0%Xh at block %d\n", k * 512, n);
    if (!run.verbose) continue;
    const uint8_t* b = block_at(in, n);
    if (!b) {
      msg_report(MSG_COD_DATA);
      return false;
    }
    hex_dump(out, k * 512, 16, b, BLOCK, "%4.4lX:", true);
  }
  return true;
}

void dump_symbols(src_file* in, FILE* out, const uint8_t* d) {
  fputs("Symbols:\n", out);
  each_block(in, d, D_SYMTAB, [&](const uint8_t* b) {
    for (int i = 0; i < 32; i++)
      if (b[i * 16]) dump_symbol(out, b + i * 16);
  });
}

// The local blocks: each "__LOCAL" entry's range, then its symbols.
void dump_locals(src_file* in, FILE* out, const uint8_t* d) {
  fputs("Locals:\n", out);
  each_block(in, d, D_LOCALS, [&](const uint8_t* b) {
    for (int i = 0; i < 32; i++) {
      const uint8_t* e = b + i * 16;
      if (!e[0]) continue;
      if (get_pstring(e, 8) == "__LOCAL")
        fprintf(out, "Block: 0x%lX-0x%lX\n", static_cast<unsigned long>(get16(e + 8) | static_cast<uint32_t>(get16(e + 10)) << 16),
                static_cast<unsigned long>(get16(e + 12) | static_cast<uint32_t>(get16(e + 14)) << 16));
      else dump_symbol(out, e);
    }
  });
}

// The file names, at most 256, into files.
void dump_files(src_file* in, FILE* out, const uint8_t* d, std::vector<std::string>* files) {
  fputs("Files:\n", out);
  each_block(in, d, D_NAMTAB, [&](const uint8_t* b) {
    for (int i = 0; i < 8; i++) {
      std::string name = get_pstring(b + i * 64, 64);
      if (name.empty() || files->size() >= 256) continue;
      fprintf(out, "\t%-63.64s\n", name.c_str());
      files->push_back(name);
    }
  });
}

void dump_lines(src_file* in, FILE* out, const uint8_t* d, const std::vector<std::string>& files) {
  fputs("Line numbers:\n", out);
  uint32_t count = 0;
  each_block(in, d, D_LSTTAB, [&](const uint8_t* b) {
    fprintf(out, "Line number block %u\n", ++count);
    for (int i = 0; i < 85; i++) {
      const uint8_t* e = b + i * 6;
      if (e[0] >= files.size()) {
        msg_report(MSG_COD_FILE_INDEX);
        return;
      }
      fprintf(out, "\t%5d %2.2X %4.4X %.32s\n", get16(e + 2), e[1], get16(e + 4), files[e[0]].c_str());
    }
  });
}

}  // namespace

// The directory, code blocks, symbols, local blocks, file names and line entries.
bool cod_dump(src_file* in, FILE* out) {
  const uint8_t* d = block_at(in, 0);
  if (!d) {
    msg_report(MSG_SHORT_READ, "directory block");
    msg_exit(1);
  }
  dump_directory(out, d);
  if (!dump_code(in, out, d)) return false;
  dump_symbols(in, out, d);
  dump_locals(in, out, d);
  static std::vector<std::string> files;   // static: a fatal message may end the dump
  files.clear();
  dump_files(in, out, d, &files);
  dump_lines(in, out, d, files);
  return true;
}
