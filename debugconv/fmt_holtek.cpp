// Holtek files. The DBG debug file: checksummed records like OMF-51's (a
// record may be preceded by CB 55 55 00): a header, source file names,
// symbols per file and section, line numbers per file, and C scope blocks
// naming the symbols each block sees. Written from the model and the scope
// tree, dumped, and read only to validate it. The TSK code image: a 32-byte
// header and the code, read into one data block at 0 and dumped. Every
// length, count and name read is bounded by its record and the file.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "msg.h"
#include "msg_numbers.h"
#include "omf.h"

namespace {

enum : uint8_t { H_HEADER = 0x4A, H_FILES = 0x70, H_SYMBOLS = 0x78, H_LINES = 0x74, H_SCOPE = 0xC2, H_END = 0xCA };
constexpr size_t CAPACITY = 1024;

// The reader refuses a record whose type is missing here, and the dump takes its record names from
// here, so a new type needs an entry as well as a printer in dump_record.
const omf_kind kinds[] = {{H_HEADER, "Debug header"},     {H_FILES, "File names"}, {H_SYMBOLS, "Symbol info"},
                          {H_LINES, "Line number info"}, {H_SCOPE, "C scope info"}, {H_END, "File end"}};

bool read_record(src_file* in, omf_record* r, bool report) {
  // The first byte alone decides; the other three are skipped unchecked. The min keeps the
  // position within a file that ends inside the prefix.
  if (in->pos < in->size && in->data[in->pos] == 0xCB) in->pos = std::min(in->size, in->pos + 4);
  return omf_read_record(in, r, report);
}

// A short number: below 128 one byte, else two with bit 7 of the first set.
void put_short(std::vector<uint8_t>* b, uint32_t v) {
  // Two bytes with one flag bit leave 15 bits for the value. 300 is 0x012C, so it goes out as 81
  // 2C; 127 still fits one byte.
  v &= 0x7FFF;
  if (v < 128) {
    b->push_back(static_cast<uint8_t>(v));
  } else {
    b->push_back(static_cast<uint8_t>(0x80 | v >> 8));
    b->push_back(static_cast<uint8_t>(v & 0xFF));
  }
}
bool get_short(omf_cursor* c, uint32_t* v) {
  const uint8_t* p;
  if (!omf_bytes(c, 1, &p)) return false;
  if (!(*p & 0x80)) {
    *v = *p;
    return true;
  }
  // The high bits are saved first because the next omf_bytes call moves p. For 81 2C, high is 1
  // and the result 0x012C, or 300.
  uint32_t high = *p & 0x7F;
  if (!omf_bytes(c, 1, &p)) return false;
  *v = high << 8 | *p;
  return true;
}

// Low byte first, so 0x1234 goes out as 34 12; bits above 16 are dropped.
void put_u16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v & 0xFF));
  b->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put_name(std::vector<uint8_t>* b, const std::string& s) {
  // The length goes out as a single byte, so a longer name is cut to its first 255 characters.
  size_t n = std::min<size_t>(s.size(), 255);
  b->push_back(static_cast<uint8_t>(n));
  b->insert(b->end(), s.begin(), s.begin() + static_cast<long>(n));
}

// One block may need several records. They share this state so that each repeats the same block
// id; 0 means no id has been given yet.
struct block_state {
  uint32_t id = 0;
};

// State of one output run. The maps are keyed by the address of the model or tree object, so a
// lookup needs the very same object, not an equal one. The numbers they hold are the ones later
// records use to refer to earlier entries.
struct dbg_writer {
  omf_writer w;
  std::unordered_map<const model_file*, uint32_t> file_number;
  // Numbers start at 1, which leaves 0 free to mean that a file has no entry.
  uint32_t next_file = 1;
  // File and section of the last symbol record and file of the last line record. They describe the
  // open record only if open_type is of that kind, so it is tested first.
  uint32_t symbol_file = 0, symbol_section = 0, line_file = 0;
  uint32_t block_counter = 0, symbol_counter = 0;
  std::unordered_map<const model_line*, uint32_t> line_number;
  std::unordered_map<const scope_node*, uint32_t> symbol_number;
  // Model symbols that the scope tree has dealt with; write_other_symbols passes over them.
  std::unordered_set<const model_symbol*> written;
  const model_file* current = nullptr;
};

void close(dbg_writer* d) { d->w.flush_item(); }

// Opens a record of the type, or continues the open one; true when new.
bool open(dbg_writer* d, uint8_t type) {
  // A record accepts a further entry while its body holds at most 767 bytes. On true the body is
  // empty and the caller must put the record's leading fields before any entry.
  if (d->w.open_type == type && d->w.body.size() <= CAPACITY - 257) return false;
  close(d);
  d->w.open_type = type;
  d->w.body.clear();
  return true;
}

uint32_t file_number(const dbg_writer* d, const model_file* f) {
  auto it = f ? d->file_number.find(f) : d->file_number.end();
  return it == d->file_number.end() ? 0 : it->second;
}

// Does not look for an earlier entry: a second call for a file would list it again and replace its
// number. A caller that may meet a file twice must ask file_number first, as write_files does.
void add_file_entry(dbg_writer* d, const model_file* f) {
  open(d, H_FILES);
  put_name(&d->w.body, f->name);
  d->file_number[f] = d->next_file++;
}

void symbol_entry(dbg_writer* d, uint32_t file, uint32_t section, const std::string& name, uint32_t value, uint8_t type) {
  // File and section stand once at the head of a record and hold for all its entries, so a change
  // of either needs a new record. Without this close, open would continue the old one and the
  // symbol would be filed under the wrong head.
  if (d->w.open_type == H_SYMBOLS && (d->symbol_file != file || d->symbol_section != section)) close(d);
  if (open(d, H_SYMBOLS)) {
    put_short(&d->w.body, file);
    d->w.body.push_back(static_cast<uint8_t>(section));
    d->symbol_file = file;
    d->symbol_section = section;
  }
  put_name(&d->w.body, name);
  put_u16(&d->w.body, value);
  d->w.body.push_back(type);
}

void write_files(dbg_writer* d, scope_node* node) {
  for (scope_node* c : node->children) {
    if (c->kind == SK_BLOCK || c->kind == SK_FUNC) {
      write_files(d, c);
    } else if (c->kind == SK_FILENAME) {
      // The name may be new to the model, so it is added before the lookup. Files that
      // write_file_names has numbered are left as they are.
      model_file* f = model_file_at(model_add_file(c->name));
      if (f && !file_number(d, f)) add_file_entry(d, f);
    }
  }
}

// 'F', digits, '_' and a letter: what follows the '_'.
std::string symbol_name(const std::string& name) {
  if (name.size() < 3 || name[0] != 'F') return name;
  size_t k = 1;
  while (k < name.size() && isdigit(static_cast<unsigned char>(name[k]))) k++;
  // "F12_main" stops with k at 3 and gives "main". "F12_3" stays whole because no letter follows
  // the '_'. The loop may also match no digits, so "F_main" gives "main" too.
  if (k + 1 < name.size() && name[k] == '_' && isalpha(static_cast<unsigned char>(name[k + 1]))) return name.substr(k + 1);
  return name;
}

uint8_t type_code(const type_chain* c) {
  // The early return also protects count - 1 below, which would wrap around on an empty chain.
  if (!c || !c->count) return 4;
  if (type_is_bit(c)) return 2;
  if (type_is_function(c)) return 1;
  // Steps back from the end of the chain over arrays and qualifiers to the element type, so an
  // array of two-byte integers gets code 5, like a single one. Without a machine the size is 0 and
  // the code is 4.
  uint32_t i = c->count - 1;
  while (i > 0 && (c->elems[i].kind == TK_ARRAY || c->elems[i].kind == TK_QUALIFIER)) i--;
  uint32_t size = current_machine ? current_machine->type_size(c, i) : 0;
  bool is_float = c->elems[i].kind == TK_BASIC && c->elems[i].value == BC_FLOAT;
  switch (size) {
    case 2: return 5;
    case 3: return is_float ? 28 : 5;
    case 4: return is_float ? 29 : 6;
    default: return 4;
  }
}

void write_symbols(dbg_writer* d, scope_node* node) {
  if (node->file) d->current = model_find_file(node->file);
  model_segment* ram = model_find_segment("RAM");
  // Segments are counted from 1; the index stays 0 if there is no RAM segment.
  uint32_t ram_index = 0;
  for (uint32_t k = 1; ram && k <= vec_size(model.segments); k++)
    if (model_segment_get(k) == ram) ram_index = k;
  for (scope_node* c : node->children) {
    switch (c->kind) {
      case SK_EXTERN: case SK_STATIC: case SK_AUTO: case SK_PARAM: case SK_REG: {
        bool function = type_is_function(c->type);
        std::string name = c->name ? c->name : "";
        // Variables lose one leading '_' before symbol_name sees them: "_F2_count" becomes
        // "F2_count" and then "count". Functions keep theirs.
        if (!function && !name.empty() && name[0] == '_') name.erase(0, 1);
        locate_result where;
        // A symbol that cannot be located gets neither an entry nor a number, and write_scopes
        // then leaves it out of its block.
        if (current_machine && current_machine->locate(c, node, &where)) {
          // Section 0 is data and 1 is code. Functions are put in 1 whatever their segment, and so
          // are variables outside RAM.
          uint32_t section = !function && where.segment == ram_index ? 0 : 1;
          symbol_entry(d, file_number(d, d->current), section, symbol_name(name), where.value, type_code(c->type));
          // The number is the position of the entry among all symbol entries, counted from 1. It
          // must rise exactly once for each entry written here, or the scope records would name
          // the wrong symbols.
          d->symbol_number[c] = ++d->symbol_counter;
        }
        // Looked up by the unshortened name, and also when locating failed, so that such a symbol
        // does not come back later as a label.
        if (model_symbol* s = model_find_symbol(c->name ? c->name : "")) d->written.insert(s);
        break;
      }
      case SK_BLOCK: case SK_FUNC: write_symbols(d, c); break;
      case SK_FILENAME: d->current = model_find_file(c->name); break;
      default: break;
    }
  }
}

const model_line* find_line(const model_file* f, uint32_t number) {
  if (!f || !f->n_lines) return nullptr;
  model_line** end = f->lines + f->n_lines;
  model_line** it = std::lower_bound(f->lines, end, number, [](const model_line* l, uint32_t n) { return l->number < n; });
  if (it == end) return f->lines[f->n_lines - 1];
  return *it;
}

// Turns a source line into its running number over all line records, or 0 if there is none. The
// map is filled by write_lines, which must have run before.
uint32_t line_running(const dbg_writer* d, const model_file* f, uint32_t number) {
  const model_line* l = number ? find_line(f, number) : nullptr;
  auto it = l ? d->line_number.find(l) : d->line_number.end();
  return it == d->line_number.end() ? 0 : it->second;
}

void scope_header(dbg_writer* d, scope_node* node, block_state* b, uint32_t parent) {
  // Continuation records of a block keep the id that the first one drew.
  if (!b->id) b->id = ++d->block_counter;
  uint32_t first = 1, last = 1;
  // Block 1 has the fixed range 1 to 1. For others the range ends one before the running number of
  // the last line: 5 and 9 give 5 to 8. Neither end goes below 1.
  if (b->id != 1) {
    first = line_running(d, d->current, node->first_line);
    if (!first) first = 1;
    last = line_running(d, d->current, node->last_line);
    last = last > 1 ? last - 1 : 1;
  }
  put_u16(&d->w.body, b->id);
  put_u16(&d->w.body, parent);
  put_short(&d->w.body, first);
  put_short(&d->w.body, last);
}

void write_scopes(dbg_writer* d, scope_node* node, uint32_t parent) {
  if (node->file) d->current = model_find_file(node->file);
  block_state b;
  // The very first block gets a record even if it has no symbols, so id 1 exists. A later block
  // with neither symbols nor inner blocks gets none.
  bool nested = d->block_counter == 0;
  for (scope_node* c : node->children) {
    switch (c->kind) {
      case SK_EXTERN: case SK_STATIC:
        if (type_is_function(c->type)) break;
        [[fallthrough]];
      case SK_AUTO: case SK_PARAM: case SK_REG: {
        auto it = d->symbol_number.find(c);
        if (it == d->symbol_number.end()) break;
        if (open(d, H_SCOPE)) scope_header(d, node, &b, parent);
        // An entry is a pair of symbol numbers, and both are the same here; the dump reads them
        // back as a pair.
        put_short(&d->w.body, it->second);
        put_short(&d->w.body, it->second);
        break;
      }
      case SK_BLOCK: case SK_FUNC: nested = true; break;
      case SK_FILENAME:
        // The line range in the header depends on the current file. Closing the record makes the
        // next symbol open another with the same id and a range looked up in the new file.
        if (b.id >= 2) {
          const model_file* f = model_find_file(c->name);
          if (f != d->current) close(d);
          d->current = f;
        }
        break;
      default: break;
    }
  }
  // Inner blocks take b.id as their parent, so a block without symbols of its own must still get
  // its id and header before the second loop.
  if (nested && open(d, H_SCOPE)) scope_header(d, node, &b, parent);
  // The record must end before the inner blocks are walked; otherwise open would continue it and
  // their symbols would be listed in this block.
  close(d);
  for (scope_node* c : node->children)
    if (c->kind == SK_BLOCK || c->kind == SK_FUNC) write_scopes(d, c, b.id);
}

// Also covers a missing tree: for_each_module uses scope_root unchecked, so it may be called only
// after this returned true.
bool has_scope_tree() {
  if (!scope_root) return false;
  for (const scope_node* c : scope_root->children)
    if (c->kind == SK_MODULE) return true;
  return false;
}

const char* type_name(uint8_t t) {
  static const char* const names[7] = {"near label", "far label", "bit", "nibble", "byte", "word", "dword"};
  return t <= 6 ? names[t] : "illegal";
}

// ---- the DBG dump ------------------------------------------------------------------------

// What the records so far named, for the later ones.
struct dbg_dump {
  FILE* out = nullptr;
  std::vector<std::string> files, symbols;
  std::vector<std::pair<uint32_t, uint32_t>> lines;   // file number, line number
  // Numbers count from 1 in order of appearance. An unknown file is shown by its number, an
  // unknown symbol as BADSYM.
  std::string file_text(uint32_t n) const { return n >= 1 && n <= files.size() ? files[n - 1] : std::to_string(n); }
  std::string symbol_text(uint32_t n) const { return n >= 1 && n <= symbols.size() ? symbols[n - 1] : "BADSYM"; }
};

void dump_header(dbg_dump* d, omf_cursor* c) {
  const uint8_t* p;
  fputs("Header: ", d->out);
  if (omf_bytes(c, 1, &p)) {
    const uint8_t* text;
    // The length byte is cut to what the record still holds, and NULs are not printed. The header
    // written by holtek_dbg_write, 01 00, therefore shows an empty text.
    uint32_t n = std::min<uint32_t>(*p, c->end - c->at);
    if (omf_bytes(c, n, &text))
      for (uint32_t j = 0; j < n; j++)
        if (text[j]) fputc(text[j], d->out);
  }
  fputc('\n', d->out);
}

void dump_files(dbg_dump* d, omf_cursor* c) {
  std::string name;
  while (c->at < c->end) {
    if (!omf_name(c, &name)) {
      fputs("Error in record length", d->out);
      break;
    }
    fprintf(d->out, "\nFile: '%s", name.c_str());
    // A number in the file has 15 bits, so entries past the first 0x8000 could never be referred
    // to; the limit also bounds the memory used.
    if (d->files.size() < 0x8000) d->files.push_back(name);
  }
  fputc('\n', d->out);
}

// The file number and section byte that open a symbol or line record; false after "Record length error".
bool file_and_section(dbg_dump* d, omf_cursor* c, uint32_t* file, const uint8_t** section) {
  if (get_short(c, file) && omf_bytes(c, 1, section)) return true;
  fputs("Record length error\n", d->out);
  return false;
}

void dump_symbols(dbg_dump* d, omf_cursor* c) {
  uint32_t file = 0;
  const uint8_t* p;
  std::string name;
  if (!file_and_section(d, c, &file, &p)) return;
  fprintf(d->out, "File index = %u, Section = %s\n", file, *p ? "CODE" : "DATA");
  while (c->at < c->end) {
    // Three fixed bytes follow the name: the value, low byte first, and the type code.
    if (!omf_name(c, &name) || !omf_bytes(c, 3, &p)) {
      fputs("Record length error\n", d->out);
      break;
    }
    fprintf(d->out, "\t\t%16.16s = %4.4X, type = %s\n", name.c_str(), p[0] | p[1] << 8, type_name(p[2]));
    // The full name is kept, although the line above prints at most 16 characters of it.
    if (d->symbols.size() < 0x8000) d->symbols.push_back(name);
  }
}

void dump_lines(dbg_dump* d, omf_cursor* c) {
  uint32_t file = 0;
  const uint8_t* p;
  if (!file_and_section(d, c, &file, &p)) return;
  fprintf(d->out, "File = %s, Section = %s\n", d->file_text(file).c_str(), *p ? "CODE" : "DATA");
  while (c->at < c->end) {
    if (!omf_bytes(c, 4, &p)) {
      fputs("Record length error\n", d->out);
      break;
    }
    fprintf(d->out, "\tLine %4d =  = %4.4X\n", p[0] | p[1] << 8, p[2] | p[3] << 8);
    // Kept in order of appearance, so that the running line numbers in scope records can be turned
    // back into a file and a line.
    if (d->lines.size() < 0x8000) d->lines.emplace_back(file, p[0] | p[1] << 8);
  }
}

void dump_scope(dbg_dump* d, omf_cursor* c) {
  const uint8_t* p;
  uint32_t first, last;
  if (!omf_bytes(c, 4, &p) || !get_short(c, &first) || !get_short(c, &last)) {
    fputs("Record length error\n", d->out);
    return;
  }
  fprintf(d->out, "Block ID = %d, Parent ID = %d, Line range = ", p[0] | p[1] << 8, p[2] | p[3] << 8);
  const auto& lines = d->lines;
  // Running number 5 is lines[4]. A number that no line record has supplied is printed as it
  // stands.
  if (first >= 1 && first <= lines.size()) fprintf(d->out, "%s:%u-", d->file_text(lines[first - 1].first).c_str(), lines[first - 1].second);
  else fprintf(d->out, "%u-", first);
  fprintf(d->out, "%u\n", last >= 1 && last <= lines.size() ? lines[last - 1].second : last);
  while (c->at < c->end) {
    uint32_t a, b;
    if (!get_short(c, &a) || !get_short(c, &b)) {
      fputs("Record length error\n", d->out);
      break;
    }
    fprintf(d->out, "%16.16s (%d)%16.16s(%d)\n", d->symbol_text(a).c_str(), static_cast<int>(a), d->symbol_text(b).c_str(),
            static_cast<int>(b));
  }
}

// A record's body by its type; the end record and unknown ones end the line.
void dump_record(dbg_dump* d, uint8_t type, omf_cursor* c) {
  static const struct {
    uint8_t type;
    void (*dump)(dbg_dump*, omf_cursor*);
  } printers[] = {{H_HEADER, dump_header}, {H_FILES, dump_files}, {H_SYMBOLS, dump_symbols},
                  {H_LINES, dump_lines},   {H_SCOPE, dump_scope}};
  for (const auto& k : printers)
    if (k.type == type) return k.dump(d, c);
  fputc('\n', d->out);
}

}  // namespace

bool holtek_dbg_check(src_file* in) {
  omf_record r;
  return read_record(in, &r, false) && r.type == H_HEADER;
}

bool holtek_dbg_read(src_file* in) {
  omf_record r;
  // Nothing is stored in the model. The loop ends at the first record that cannot be read, and the
  // result is still true; only an unknown type gives false.
  while (read_record(in, &r, true)) {
    if (!omf_kind_of(r.type, kinds, std::size(kinds))) {
      msg_report(1042, "DBG", r.type);
      return false;
    }
  }
  return true;
}

namespace {

// The file names: every file with symbols or lines but the symbol file and the objects.
void write_file_names(dbg_writer* d) {
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    // The two endings are looked for anywhere in the name, not just at its end.
    if ((file->n_symbols || file->n_lines) && !strstr_nocase(file->name, ".sym") && !strstr_nocase(file->name, ".obj"))
      add_file_entry(d, file);
  }
}

// The model's global symbols the scope tree did not describe, as labels.
void write_other_symbols(dbg_writer* d) {
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    for (uint32_t k = 0; k < file->n_symbols; k++) {
      const model_symbol* s = file->symbols[k];
      // These entries do not raise symbol_counter. They come after the tree's symbols, so the
      // numbers already given out stay right.
      if ((s->flags & MS_LOCAL) || d->written.count(s) || !s->name || !*s->name) continue;
      symbol_entry(d, file_number(d, file), 1, s->name, s->value, 1);
    }
  }
}

// The line records: each file's lines in records of one file, numbered from 1 over all files.
void write_lines(dbg_writer* d) {
  uint32_t running = 0;
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    if (!file->n_lines) continue;
    uint32_t number = file_number(d, file);
    for (uint32_t k = 0; k < file->n_lines; k++) {
      // Does not use open, since a line entry always takes 4 bytes: a record is filled up to
      // exactly CAPACITY. The file is compared as well because its number stands once at the head.
      if (d->w.open_type != H_LINES || d->line_file != number || d->w.body.size() > CAPACITY - 4) {
        close(d);
        d->w.open_type = H_LINES;
        d->w.body.clear();
        put_short(&d->w.body, number);
        d->w.body.push_back(1);
        d->line_file = number;
      }
      put_u16(&d->w.body, file->lines[k]->number);
      put_u16(&d->w.body, file->lines[k]->start);
      // Must rise in step with the entries written, since scope records refer to lines by this
      // position.
      d->line_number[file->lines[k]] = ++running;
    }
  }
}

// Each module of the scope tree through one of the walks.
void for_each_module(dbg_writer* d, void (*write)(dbg_writer*, scope_node*)) {
  for (scope_node* m : scope_root->children)
    if (m->kind == SK_MODULE) write(d, m);
}

// Modules have block 1 as parent. The first one walked draws id 1 itself and so is its own parent.
void write_module_scopes(dbg_writer* d, scope_node* m) { write_scopes(d, m, 1); }

}  // namespace

// Header, file names, symbols (the scope tree's, then the model's others), lines, scopes, end.
bool holtek_dbg_write(FILE* out, const char* path) {
  // The values go by position and must follow the order of the fields in dbg_writer; a field added
  // there needs its place here.
  dbg_writer d{{out, path, {}, 0}, {}, 1, 0, 0, 0, 0, 0, {}, {}, {}, nullptr};
  d.w.body = {0x01, 0x00};
  d.w.record(H_HEADER);
  static const uint8_t prefix[4] = {0xCB, 0x55, 0x55, 0x00};
  // The prefix stands between the header and the next record, where read_record skips it. A failed
  // write is reported, but the function goes on and returns true.
  if (fwrite(prefix, 1, 4, out) != 4) msg_report(MSG_WRITE_ERROR, path);
  write_file_names(&d);
  bool tree = has_scope_tree();
  if (tree) {
    // File names of all modules come before any symbol, because symbol_entry needs the file
    // numbers. The symbol walk in turn must precede write_other_symbols, which relies on the set
    // it fills.
    for_each_module(&d, write_files);
    for_each_module(&d, write_symbols);
  }
  close(&d);
  write_other_symbols(&d);
  close(&d);
  // Lines go before scopes, whose headers look up the running line numbers.
  write_lines(&d);
  close(&d);
  if (tree) {
    // The symbol walk leaves its last file here, which must not carry over into the ranges of the
    // first scopes.
    d.current = nullptr;
    for_each_module(&d, write_module_scopes);
  }
  close(&d);
  d.w.body.clear();
  d.w.record(H_END);
  return true;
}

bool holtek_dbg_dump(src_file* in, FILE* out) {
  fputs("Holtek DBG file dump:\n\n", out);
  dbg_dump d;
  d.out = out;
  omf_record r;
  while (read_record(in, &r, true)) {
    const omf_kind* k = omf_kind_of(r.type, kinds, std::size(kinds));
    char unknown[32];
    snprintf(unknown, sizeof unknown, "Unknown(0x%X)", r.type);
    fprintf(out, "@%4.4lX %16.16s, len %3d: ", static_cast<unsigned long>(r.offset), k ? k->name : unknown, static_cast<int>(r.size));
    omf_cursor c{r.body, 0, r.size};
    dump_record(&d, k ? r.type : 0, &c);
  }
  return true;
}

// ---- TSK ------------------------------------------------------------------------------------

bool holtek_tsk_check(src_file* in) {
  // The size test comes first so that the bytes read after it exist. Bytes 8 and 9 are the low
  // half of the data start, which must be 32 here.
  return in->size >= 16 && in->data[0] == 'H' && in->data[1] == 'L' && in->data[8] == 0x20 && in->data[9] == 0;
}

bool holtek_tsk_read(src_file* in) {
  if (in->size < 16) return false;
  const uint8_t* h = in->data;
  // The top byte is widened before its shift; as an int, a value of 0x80 or more would be shifted
  // into the sign bit.
  uint32_t start = static_cast<uint32_t>(h[8] | h[9] << 8 | h[10] << 16) | static_cast<uint32_t>(h[11]) << 24;
  uint32_t length = static_cast<uint32_t>(h[12] | h[13] << 8 | h[14] << 16) | static_cast<uint32_t>(h[15]) << 24;
  // The code may start no earlier than the end of the 16 fixed bytes and must lie within the file,
  // so that the subtraction in the loop cannot wrap.
  if (start > 32 || start < 16 || in->size < start) return false;
  in->pos = start;
  // Passes the code on in pieces of up to 256 bytes: a length of 600 gives 256, 256 and 88. If the
  // file ends early the result is false, but the pieces before that are already in the model.
  for (uint32_t done = 0; done < length; done += 256) {
    uint32_t n = std::min<uint32_t>(256, length - done);
    if (in->size - in->pos < n) return false;
    model_add_data(done, n, in->data + in->pos, 0);
    in->pos += n;
  }
  return true;
}

// Writing this format is not supported, so the call fails without touching the file.
bool holtek_tsk_write(FILE*, const char*) { return false; }

bool holtek_tsk_dump(src_file* in, FILE* out) {
  fputs("Holtek TSK file dump:\n\n", out);
  if (in->size < 16) return false;
  const uint8_t* h = in->data;
  uint32_t start = static_cast<uint32_t>(h[8] | h[9] << 8 | h[10] << 16) | static_cast<uint32_t>(h[11]) << 24;
  uint32_t length = static_cast<uint32_t>(h[12] | h[13] << 8 | h[14] << 16) | static_cast<uint32_t>(h[15]) << 24;
  fprintf(out, "version = %.6s; data start = 0x%lX; length = 0x%lX\n", reinterpret_cast<const char*>(h + 2),
          static_cast<unsigned long>(start), static_cast<unsigned long>(length));
  // The MCU text runs from byte 16 to the data start, 16 characters at most: a start of 20 leaves
  // 4. The start is not checked in this function, so a small one gives 0 and the next line cuts
  // the text to the file's size.
  size_t rest = start > 16 ? std::min<size_t>(16, start - 16) : 0;
  rest = std::min(rest, in->size - 16);
  fprintf(out, "MCU = %.*s\n", static_cast<int>(rest), reinterpret_cast<const char*>(h + 16));
  return true;
}
