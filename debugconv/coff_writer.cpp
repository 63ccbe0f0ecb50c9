// The COFF writer, in its generic form (key coff: eleven targets, 18-byte
// symbols, 16-bit type words, 6- or 8-byte line entries) and in the PIC
// debuggers' form (key mcoff: an 18-byte optional header with processor id
// and word widths, an "ABS" section, 20-byte symbols with 32-bit type words,
// 16-byte line entries naming file and function, bit variables grouped into
// tags). Both build the whole file in memory and write it at once:
//
//   file header, [optional header], section headers, [zeros], raw data,
//   line entries, symbol table, string table
//
// The symbol table comes from a walk of the scope tree: ".file" entries,
// variables with their type words, ".bf"/".ef" around each function,
// ".bb"/".eb" around each block, struct tags with their members and ".eos",
// then the model's global symbols that the walk did not describe.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

#include "coff.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "xalloc.h"

namespace {

enum : uint8_t {
  C_AUTO = 1, C_EXT = 2, C_STAT = 3, C_REG = 4, C_EXTDEF = 5, C_LABEL = 6, C_MOS = 8, C_ARG = 9, C_STRTAG = 10,
  C_FIELD = 18, C_BLOCK = 100, C_FCN = 101, C_EOS = 102, C_FILE = 103, C_EOF = 107,
};
constexpr int16_t N_ABS = -1, N_DEBUG = -2;

struct aux_entry {
  uint32_t tag = 0;                    // +0 tag index (or the file name's string offset)
  uint16_t line = 0;                   // +4
  uint16_t size = 0;                   // +6
  uint16_t dims[4] = {0, 0, 0, 0};     // +8
  uint32_t end = 0;                    // +12, over the last two dimensions
  bool has_end = false;
  bool is_file = false;                // a file-name entry: file holds the name
  std::string file;
};

struct entry : coff_symbol {
  aux_entry aux;
  uint32_t index = 0;                  // symbol index (auxiliary entries counted)
};

struct type_info {
  uint32_t word = 0;
  bool has_aux = false;
  aux_entry aux;
  const scope_node* tag = nullptr;     // the struct whose tag index the aux entry takes
};

struct function_info {
  scope_node* body = nullptr;
  uint32_t address = 0;
  uint32_t symbol = 0;                 // the function's own entry
  bool has_symbol = false;
  uint32_t first = 0, last = 0;
  const char* file = nullptr;
  std::vector<const model_line*> lines;
};

struct writer {
  const coff_flavour* fl = &coff_generic_flavour;
  const char* path = "";
  const coff_target* target = nullptr;
  uint32_t data_unit = 1, segment_unit = 1;      // mcoff: ROM and RAM units
  uint32_t rom_width = 0, ram_width = 8, processor_id = 0;
  bool has_entry_stubs = false;                  // the family's "entry_" rule and jmp_tab class (PIC12)
  bool has_dos_paths = false;                    // of the form, else of the target
  bool has_frame_pointer = false, has_line_per_number = false;
  const char* const* left_out_classes = nullptr; // of the target
  uint32_t word_mask = 0xFFFF, pointer_size = 4;
  uint32_t float_size = 4;
  std::vector<entry> entries;
  uint32_t count = 0;
  coff_strings strings;
  uint32_t u_counter = 0;
  std::unordered_map<const scope_node*, uint32_t> tags;      // written tags
  std::vector<std::pair<size_t, const scope_node*>> tag_refs; // aux entries waiting for a tag index
  std::unordered_map<const scope_node*, uint32_t> node_index;
  std::unordered_set<const model_symbol*> written;
  std::unordered_map<const model_file*, uint32_t> file_index;
  std::vector<function_info> functions;
  std::vector<size_t> bf_entries;
  std::vector<uint8_t> class_segment;                        // by 1-based model segment
  std::vector<uint32_t> class_before;                        // class segments at or before
  std::vector<coff_section> sections;
  std::vector<uint32_t> by_address;                          // data section numbers by block address
  uint32_t first_data_section = 0;                           // 1-based number of "_text0"
  std::map<uint32_t, std::string> bits;                      // mcoff bit variables by bit address
  bool any_file = false;
  long last_file = -1;                                       // entry of the open ".file"
  const model_file* last_file_model = nullptr;               // the model file it stands for
};

std::string u_name(writer* w) { return ".u" + std::to_string(w->u_counter++); }

std::string shown_name(const writer* w, const char* name) {
  if (!name) return "";
  if (w->fl->is_underscore_stripped && run.strip_underscore && name[0] == '_') return name + 1;
  return name;
}

size_t add(writer* w, entry e) {
  e.index = w->count;
  w->count += 1 + (e.has_aux ? 1 : 0);
  w->entries.push_back(std::move(e));
  return w->entries.size() - 1;
}

entry make(const std::string& name, uint32_t value, int32_t section, uint32_t type, uint8_t cls) {
  entry e;
  e.name = name;
  e.value = value;
  e.section = section;
  e.type = type;
  e.cls = cls;
  return e;
}

entry with_aux(entry e, const aux_entry& a) {
  e.has_aux = true;
  e.aux = a;
  return e;
}

// A line past the 16-bit field is no line (0), never one cut to 16 bits.
aux_entry line_aux(uint32_t line) {
  aux_entry a;
  a.line = line <= 0xFFFF ? static_cast<uint16_t>(line) : 0;
  return a;
}

// ---- segments and sections ------------------------------------------------------------

// The 1-based number of the data section holding an address, or 0 (a binary
// search over the data sections by address).
uint32_t data_section_at(const writer* w, uint64_t address) {
  auto it = std::upper_bound(w->by_address.begin(), w->by_address.end(), address,
                             [w](uint64_t a, uint32_t k) { return a < w->sections[k - 1].block->address; });
  if (it == w->by_address.begin()) return 0;
  const model_data* d = w->sections[*(it - 1) - 1].block;
  return address < static_cast<uint64_t>(d->address) + d->length ? *(it - 1) : 0;
}

bool is_class_segment(const writer* w, uint32_t segment) {
  return segment < w->class_segment.size() && w->class_segment[segment];
}

uint32_t section_of(const writer* w, uint32_t value, uint32_t segment) {
  if (is_class_segment(w, segment)) {
    uint32_t k = data_section_at(w, static_cast<uint64_t>(value) * w->data_unit);
    return k ? k : segment + (w->fl->has_abs_section ? 1 : 0);
  }
  uint32_t s = model_segment_at(value, segment, w->segment_unit);
  if (s == 0 || s >= w->class_before.size()) return 0;
  return s - w->class_before[s] + (w->fl->has_abs_section ? 1 : 0);
}

// ---- type words -------------------------------------------------------------------------

// The basic-size table of the writer: the form's own, else the target's.
char basic_sizes(const writer* w) { return w->fl->basic_sizes ? w->fl->basic_sizes : w->target->sizes; }

// An integer of 1 to 4 bytes by the form's codes; a code 0xFF is int where
// the target's int has 2 bytes, else short.
uint32_t integer_word(const writer* w, const uint8_t* codes, uint32_t size, uint32_t int_code) {
  if (size == 0 || size > 4) return 0;
  if (codes[size] != 0xFF) return codes[size];
  return coff_basic_table(basic_sizes(w), int_code) == 2 ? int_code : int_code - 1;
}

uint32_t basic_word(const writer* w, const type_elem& e) {
  switch (e.value) {
    case BC_VOID: return 1;
    case BC_SIGNED: return integer_word(w, w->fl->signed_codes, e.size, 4);
    case BC_UNSIGNED: return integer_word(w, w->fl->unsigned_codes, e.size, 14);
    case BC_FLOAT: return e.size == w->float_size ? 6 : 7;
    default: return 0;
  }
}

// Bytes of one element of the given word (the outermost derivation decides).
uint32_t element_size(const writer* w, const type_info& t) {
  uint32_t basic_mask = (1u << w->fl->basic_shift) - 1;
  uint32_t outer = (t.word >> w->fl->basic_shift) & ((1u << w->fl->derived_bits) - 1);
  if (outer == 1) return w->pointer_size;
  if (outer == 0 && t.has_aux) return t.aux.size;
  uint32_t basic = t.word & basic_mask;
  return coff_basic_table(basic_sizes(w), basic);
}

void derive(writer* w, type_info* t, uint32_t code) {
  uint32_t basic_mask = (1u << w->fl->basic_shift) - 1;
  uint32_t derived = t->word >> w->fl->basic_shift;
  t->word = ((((derived << w->fl->derived_bits) | code) << w->fl->basic_shift) | (t->word & basic_mask)) & w->word_mask;
}

type_info type_word(writer* w, const type_chain* chain) {
  type_info t;
  if (!chain) return t;
  uint32_t element = 0;
  uint64_t product = 1;
  uint32_t n_dims = 0;
  for (uint32_t i = 0; i < chain->count; i++) {
    const type_elem& e = chain->elems[i];
    switch (e.kind) {
      case TK_BASIC: t.word = basic_word(w, e); break;
      case TK_ENUM: {
        const scope_node* n = e.node;
        bool typed = n && n->enum_class == 1;
        uint32_t size = n ? n->enum_size : 0;
        t.word = !typed ? 2 : size == 1 ? w->fl->one_byte_enum : 5;
        t.aux.size = static_cast<uint16_t>(size);
        break;
      }
      case TK_STRUCT:
        t.word = 8;
        t.has_aux = true;
        t.aux.size = static_cast<uint16_t>(e.node ? e.node->struct_size : 0);
        t.tag = e.node;
        break;
      case TK_POINTER: derive(w, &t, 1); break;
      case TK_FUNCTION: derive(w, &t, 2); break;
      case TK_ARRAY:
        if (n_dims == 0) element = element_size(w, t);
        derive(w, &t, 3);
        t.has_aux = true;
        for (int k = 3; k > 0; k--) t.aux.dims[k] = t.aux.dims[k - 1];
        t.aux.dims[0] = static_cast<uint16_t>(e.value);
        n_dims++;
        product = std::min<uint64_t>(product * e.value, 1ull << 40);
        t.aux.size = static_cast<uint16_t>(product * element);
        break;
      default: break;
    }
  }
  return t;
}

// ---- struct tags ------------------------------------------------------------------------

const scope_node* chain_tag(const type_chain* chain) {
  if (!chain) return nullptr;
  for (uint32_t i = chain->count; i-- > 0;) {
    const type_elem& e = chain->elems[i];
    if (e.kind == TK_STRUCT) return e.node;
    if (e.kind != TK_POINTER && e.kind != TK_FUNCTION && e.kind != TK_ARRAY && e.kind != TK_QUALIFIER) return nullptr;
  }
  return nullptr;
}

entry typed(writer* w, entry e, const type_chain* chain) {
  type_info t = type_word(w, chain);
  e.type = t.word;
  if (t.has_aux) {
    e.has_aux = true;
    e.aux = t.aux;
  }
  if (t.tag) w->tag_refs.emplace_back(w->entries.size(), t.tag);
  return e;
}

void write_one_tag(writer* w, const scope_node* s, std::vector<const scope_node*>* queue) {
  int32_t debug_section = w->fl->debug_section;
  aux_entry ta;
  ta.size = static_cast<uint16_t>(s->struct_size);
  ta.has_end = true;
  std::string name = s->tag_text && *s->tag_text ? shown_name(w, s->tag_text) : u_name(w);
  size_t tag = add(w, with_aux(make(name, 0, debug_section, 0, C_STRTAG), ta));
  w->tags[s] = w->entries[tag].index;
  for (const struct_member& m : s->members) {
    std::string mname = m.name ? shown_name(w, m.name) : u_name(w);
    if (m.bits[0]) {
      aux_entry a;
      a.size = static_cast<uint16_t>(m.bits[0]);
      add(w, with_aux(make(mname, m.offset * 8 + m.bits[1], debug_section, 12, C_FIELD), a));
    } else {
      add(w, typed(w, make(mname, m.offset, debug_section, 0, C_MOS), m.type));
    }
  }
  aux_entry ea;
  ea.tag = w->entries[tag].index;
  ea.size = static_cast<uint16_t>(s->struct_size);
  size_t eos = add(w, with_aux(make(".eos", 0, N_ABS, 0, C_EOS), ea));
  w->entries[tag].aux.end = w->entries[eos].index + 1;
  for (const struct_member& m : s->members)
    if (const scope_node* inner = chain_tag(m.type))
      if (!w->tags.count(inner)) queue->push_back(inner);
}

// The tags a type reaches are written before the entry of that type.
void write_tags(writer* w, const type_chain* chain) {
  const scope_node* s = chain_tag(chain);
  if (!s || w->tags.count(s)) return;
  std::vector<const scope_node*> queue{s};
  for (size_t k = 0; k < queue.size(); k++)
    if (!w->tags.count(queue[k])) write_one_tag(w, queue[k], &queue);
}

// ---- the scope walk ---------------------------------------------------------------------

bool locate(scope_node* v, scope_node* scope, locate_result* where) {
  return current_machine && current_machine->locate(v, scope, where);
}

void mark_written(writer* w, const char* name) {
  if (model_symbol* s = model_find_symbol(name)) w->written.insert(s);
}

// The value of a symbol of the module (for a static) or the global one.
bool lookup_value(const std::string& name, const scope_node* v, uint32_t* value) {
  uint32_t segment = 0;
  if (v->kind == SK_STATIC && v->parent && v->parent->kind == SK_MODULE &&
      model_local_value(v->parent->name, name.c_str(), value, &segment))
    return true;
  return model_global_value(name.c_str(), value, &segment);
}

// A function's address under the "entry_" rule (the PIC12 family only).
uint32_t entry_address(const writer* w, const scope_node* v, uint32_t value) {
  if (!w->has_entry_stubs || !v || !type_is_function(v->type)) return value;
  uint32_t found = 0;
  return lookup_value(std::string("entry_") + v->name, v, &found) ? found : value;
}

// An extern or static variable (or a function's own symbol).
void write_global(writer* w, scope_node* v, scope_node* scope) {
  locate_result where;
  if (!locate(v, scope, &where)) return;
  if (w->fl->has_bit_groups && v->type && v->type->count == 1 && type_is_bit(v->type)) {
    std::string name = shown_name(w, v->name);
    auto it = w->bits.find(where.value);
    if (it == w->bits.end()) w->bits.emplace(where.value, name);
    else if (it->second != name) it->second = name + "/" + it->second;
    mark_written(w, v->name);
    return;
  }
  write_tags(w, v->type);
  uint32_t value = entry_address(w, v, where.value);
  uint8_t cls = v->kind == SK_STATIC                                              ? C_STAT
                : (v->size != 0 || (w->fl->has_function_at_body && type_is_function(v->type))) ? C_EXT
                                                                                         : C_EXTDEF;
  entry e = typed(w, make(shown_name(w, v->name), value, static_cast<int32_t>(section_of(w, value, where.segment)), 0, cls),
                  v->type);
  if (w->fl->has_sized_arrays_only && e.has_aux && (e.type >> w->fl->basic_shift & 7) == 3 && e.aux.size == 0) {
    if (!w->tag_refs.empty() && w->tag_refs.back().first == w->entries.size()) w->tag_refs.pop_back();
    return;
  }
  size_t k = add(w, e);
  w->node_index[v] = w->entries[k].index;
  mark_written(w, v->name);
}

// An auto, parameter or register variable.
void write_local(writer* w, scope_node* v, scope_node* scope) {
  locate_result where;
  if (!locate(v, scope, &where)) return;
  write_tags(w, v->type);
  uint8_t cls = v->kind == SK_REG ? C_REG : w->fl->has_static_locals ? C_STAT : v->kind == SK_PARAM ? C_ARG : C_AUTO;
  int32_t section = w->fl->has_static_locals ? static_cast<int32_t>(section_of(w, where.value, where.segment)) : N_ABS;
  entry e = typed(w, make(shown_name(w, v->name), where.value, section, 0, cls), v->type);
  if (w->fl->has_float_by_size && (e.type & 31) == 7 && v->type && v->type->count && w->float_size != 4 && v->size == w->float_size)
    e.type = (e.type & ~31u) | 6;
  add(w, e);
}

// The address past a function's code: from the lines of its file (generic COFF).
uint32_t function_end(const writer* w, const function_info& f) {
  uint32_t fallback = f.address + w->data_unit;
  model_file* file = f.file ? model_find_file(f.file) : nullptr;
  if (!file) return fallback;
  for (uint32_t k = 1; k < file->n_lines; k++) {
    const model_line* prev = file->lines[k - 1];
    const model_line* cur = file->lines[k];
    if (prev->number < f.last && cur->number >= f.last) {
      uint32_t a = cur->start - (cur->number > f.last ? w->data_unit : 0);
      return a < f.address ? fallback : a;
    }
  }
  return fallback;
}

void walk(writer* w, scope_node* scope, std::vector<size_t>* blocks);

void write_file_marker(writer* w, scope_node* n) {
  if (w->fl->has_eof_entries && w->last_file >= 0) {
    if (static_cast<size_t>(w->last_file) + 1 == w->entries.size()) {
      if (w->last_file_model && w->file_index[w->last_file_model] == w->entries.back().index)
        w->file_index.erase(w->last_file_model);
      w->entries.pop_back();
      w->count -= 2;
    } else {
      add(w, make(".eof", 0, N_DEBUG, 0, C_EOF));
    }
  }
  std::string name = n->name ? n->name : "";
  if (w->has_dos_paths) {
    char* s = path_subst(name.c_str());
    name = s;
    free(s);
    std::replace(name.begin(), name.end(), '/', '\\');
  }
  aux_entry a;
  a.is_file = true;
  a.file = name;
  size_t k = add(w, with_aux(make(".file", 0, N_DEBUG, 0, C_FILE), a));
  w->last_file = static_cast<long>(k);
  w->any_file = true;
  w->last_file_model = model_find_file(n->name ? n->name : "");
  if (w->last_file_model) w->file_index[w->last_file_model] = w->entries[k].index;
}

// The PIC form's body: the parameters, a .bb-.eb around the body's
// entries, and .ef at the function's last byte (the byte before __end_of).
void write_body_block(writer* w, const function_info& f, size_t bf, int32_t section) {
  scope_node* body = f.body;
  for (scope_node* c : body->children)
    if (c->kind == SK_PARAM) write_local(w, c, body);
  aux_entry ba = line_aux(body->first_line);
  ba.has_end = true;
  size_t bb = add(w, with_aux(make(".bb", f.address, section, 0, C_BLOCK), ba));
  std::vector<size_t> blocks;
  walk(w, body, &blocks);
  size_t eb = add(w, with_aux(make(".eb", f.address, section, 0, C_BLOCK), line_aux(f.last)));
  w->entries[bb].aux.end = w->entries[eb].index + 1;
  uint32_t end = f.address, end_of = 0;
  if (body->function && lookup_value(std::string("__end_of") + body->function->name, body->function, &end_of))
    end = end_of - 1;
  size_t ef = add(w, with_aux(make(".ef", end, section, 0, C_FCN), line_aux(f.last)));
  w->entries[bf].aux.end = w->entries[ef].index + 1;
}

// The generic form's body: its entries (after the frame pointer where the
// target has one) and .ef past its last line; the last block ends at .ef.
void write_plain_body(writer* w, const function_info& f, int32_t section) {
  if (w->has_frame_pointer) add(w, make("___FP", 15, N_ABS, 4, C_REG));
  std::vector<size_t> blocks;
  walk(w, f.body, &blocks);
  size_t ef = add(w, with_aux(make(".ef", function_end(w, f), section, 0, C_FCN), line_aux(f.last)));
  if (!blocks.empty()) w->entries[blocks.back()].aux.end = w->entries[ef].index;
}

void write_function(writer* w, scope_node* body, scope_node* scope) {
  function_info f;
  f.body = body;
  f.first = body->first_line;
  f.last = body->last_line ? body->last_line : body->first_line;
  f.file = body->file;
  locate_result where;
  bool located = body->function && locate(body->function, scope, &where);
  if (located) f.address = entry_address(w, body->function, where.value);
  int32_t section = located ? static_cast<int32_t>(section_of(w, where.value, where.segment)) : 0;
  if (w->fl->has_function_at_body && body->function) {
    write_global(w, body->function, scope);
    mark_written(w, body->function->name);
  }
  if (body->function && w->node_index.count(body->function)) {
    f.symbol = w->node_index[body->function];
    f.has_symbol = true;
  }
  aux_entry bf_aux = line_aux(body->first_line);
  bf_aux.has_end = true;
  size_t bf = add(w, with_aux(make(".bf", f.address, section, 0, C_FCN), bf_aux));
  w->bf_entries.push_back(bf);
  if (w->fl->has_body_block) write_body_block(w, f, bf, section);
  else write_plain_body(w, f, section);
  w->functions.push_back(std::move(f));
}

void write_block(writer* w, scope_node* b, std::vector<size_t>* blocks) {
  uint32_t address = 0;
  int32_t section = N_DEBUG;
  if (w->fl->has_body_block) {   // a block at its function's address and section
    section = 0;
    for (scope_node* p = b->parent; p; p = p->parent)
      if (p->kind == SK_FUNC) {
        locate_result where;
        if (p->function && locate(p->function, p->parent, &where)) {
          address = entry_address(w, p->function, where.value);
          section = static_cast<int32_t>(section_of(w, where.value, where.segment));
        }
        break;
      }
  }
  aux_entry ba = line_aux(b->first_line);
  ba.has_end = true;
  size_t bb = add(w, with_aux(make(".bb", address, section, 0, C_BLOCK), ba));
  std::vector<size_t> inner;
  walk(w, b, &inner);
  size_t eb = add(w, with_aux(make(".eb", address, section, 0, C_BLOCK), line_aux(b->last_line)));
  if (w->fl->has_ends_past_close) {
    w->entries[bb].aux.end = w->entries[eb].index + 1;
  } else {
    w->entries[bb].aux.end = w->entries[eb].index;
    if (!inner.empty()) w->entries[inner.back()].aux.end = w->entries[eb].index;
  }
  blocks->push_back(bb);
}

void walk(writer* w, scope_node* scope, std::vector<size_t>* blocks) {
  std::unordered_set<const scope_node*> bodies;   // functions written at their bodies
  if (w->fl->has_function_at_body)
    for (scope_node* c : scope->children)
      if (c->kind == SK_FUNC && c->function) bodies.insert(c->function);
  for (scope_node* c : scope->children) {
    switch (c->kind) {
      case SK_EXTERN:
      case SK_STATIC:
        if (!bodies.count(c)) write_global(w, c, scope);
        break;
      case SK_AUTO:
      case SK_REG: write_local(w, c, scope); break;
      case SK_PARAM:
        if (!w->fl->has_body_block) write_local(w, c, scope);   // else written at the function's .bf
        break;
      case SK_BLOCK: write_block(w, c, blocks); break;
      case SK_FUNC: write_function(w, c, scope); break;
      case SK_FILENAME: write_file_marker(w, c); break;
      default: break;
    }
  }
  if (!w->fl->has_ends_past_close)   // each block's end index is the next block's ".bb"
    for (size_t k = 0; k + 1 < blocks->size(); k++)
      w->entries[(*blocks)[k]].aux.end = w->entries[(*blocks)[k + 1]].index;
}

// ---- bit variables (mcoff) -----------------------------------------------------------------

void write_bit_groups(writer* w) {
  uint32_t bits_per_unit = w->segment_unit * 8;
  uint32_t group_number = 0;
  for (auto it = w->bits.begin(); it != w->bits.end();) {
    uint32_t byte = it->first / bits_per_unit;
    aux_entry ta;
    ta.size = static_cast<uint16_t>(w->segment_unit);
    ta.has_end = true;
    size_t tag = add(w, with_aux(make(u_name(w), 0, N_DEBUG, 0, C_STRTAG), ta));
    uint32_t next = 0;
    for (; it != w->bits.end() && it->first / bits_per_unit == byte; ++it) {
      uint32_t position = it->first % bits_per_unit;
      if (position > next) {
        aux_entry gap;
        gap.size = static_cast<uint16_t>(position - next);
        add(w, with_aux(make("-", next, N_DEBUG, 12, C_FIELD), gap));
      }
      aux_entry one;
      one.size = 1;
      add(w, with_aux(make(it->second, position, N_DEBUG, 12, C_FIELD), one));
      next = position + 1;
    }
    aux_entry ea;
    ea.tag = w->entries[tag].index;
    ea.size = static_cast<uint16_t>(w->segment_unit);
    size_t eos = add(w, with_aux(make(".eos", 0, N_ABS, 0, C_EOS), ea));
    w->entries[tag].aux.end = w->entries[eos].index + 1;
    std::string prefix = run.strip_underscore ? "" : "_";
    model_symbol* s = model_find_symbol_by_value(byte);
    std::string name = s ? prefix + s->name + "bits" : prefix + "bitvars" + std::to_string(group_number);
    aux_entry va;
    va.tag = w->entries[tag].index;
    va.size = static_cast<uint16_t>(w->segment_unit);
    add(w, with_aux(make(name, byte, 1, 8, C_EXT), va));
    group_number++;
  }
}

// ---- line numbers -------------------------------------------------------------------------

bool in_class(const char* cls, uint32_t address) {
  model_class* c = model_find_class(cls);
  return c && c->low <= address && address <= c->high;
}

bool left_out(const writer* w, uint32_t address) {
  if (w->has_entry_stubs && in_class("jmp_tab", address)) return true;
  for (const char* const* c = w->left_out_classes; c && *c; c++)
    if (in_class(*c, address)) return true;
  return false;
}

// One line entry for each line number, at its lowest address; in address order.
void keep_line_per_number(function_info* f) {
  auto by_line = [](const model_line* a, const model_line* b) {
    return a->number != b->number ? a->number < b->number : a->start < b->start;
  };
  std::stable_sort(f->lines.begin(), f->lines.end(), by_line);
  std::vector<const model_line*> kept;
  for (const model_line* l : f->lines)
    if (kept.empty() || kept.back()->number != l->number) kept.push_back(l);
  std::stable_sort(kept.begin(), kept.end(), [](const model_line* a, const model_line* b) {
    return a->start != b->start ? a->start < b->start : a->number < b->number;
  });
  f->lines = std::move(kept);
}

void gather_lines(writer* w, function_info* f) {
  model_file* file = f->file ? model_find_file(f->file) : nullptr;
  if (!file || !f->first) return;
  const model_line* const* lines = file->lines;
  uint32_t n = file->n_lines;
  uint32_t lo = static_cast<uint32_t>(std::lower_bound(lines, lines + n, f->first,
                                                      [](const model_line* l, uint32_t v) { return l->number < v; }) - lines);
  for (uint32_t k = lo; k < n && lines[k]->number <= f->last; k++)
    if (is_class_segment(w, lines[k]->segment) && !left_out(w, lines[k]->start)) f->lines.push_back(lines[k]);
  if (w->has_line_per_number) keep_line_per_number(f);
}

// ---- the bytes ------------------------------------------------------------------------------

void put_aux(writer* w, uint8_t* p, const aux_entry& a) {
  if (a.is_file) {
    if (w->fl->has_file_name_offset) put_u32(p, w->strings.add(a.file));
    else coff_name_field(&w->strings, p, a.file);
    return;
  }
  put_u32(p, a.tag);
  put_u16(p + 4, a.line);
  put_u16(p + 6, a.size);
  for (int k = 0; k < 4; k++) put_u16(p + 8 + 2 * k, a.dims[k]);
  if (a.has_end) put_u32(p + 12, a.end);
}

// The PIC form: the processor id (the first -p token, in hex) and the ROM
// width of the family (the second token), else of the processor's name.
void choose_pic_processor(writer* w, const char* first) {
  static const struct { const char* family; uint32_t rom_width; bool has_entry_stubs; } families[] = {
      {"PIC12", 12, true}, {"PIC14", 14, false}, {"PIC16", 16, false}, {"PIC18", 8, false}};
  if (!*run.processor || (first && (!*first || strspn(first, "0123456789abcdefABCDEF") != strlen(first))))
    msg_report(600);
  w->processor_id = first ? static_cast<uint32_t>(strtoul(first, nullptr, 16)) : 0;
  const char* family = run.processor_tokens.size() > 1 ? run.processor_tokens[1].c_str() : nullptr;
  if (family && strncmp(family, "PIC", 3) == 0 && strlen(family) > 4) {
    bool known = false;
    for (const auto& f : families)
      if (!strcmp(family, f.family)) w->rom_width = f.rom_width, w->has_entry_stubs = f.has_entry_stubs, known = true;
    if (!known) msg_report(600);
    w->data_unit = w->rom_width == 8 ? 1 : 2;
  } else {
    bool pic18 = run.processor[0] && run.processor[1] == '8';
    w->rom_width = pic18 ? 8 : 0;
    w->data_unit = pic18 ? 1 : 2;
  }
  w->ram_width = 8;
  w->segment_unit = 1;
  byte_order = 0;
  w->target = nullptr;
}

// The generic form: the target row named by the first -p token (else the
// processor name), kept for the run, with its byte order and units.
void choose_generic_target(writer* w, const char* first) {
  if (coff_target_number == 0) {
    const char* arch = first ? first : run.processor;
    if (!*arch) msg_report(600);
    for (int k = 1; k < COFF_TARGET_COUNT && !coff_target_number; k++)
      if (strstr_nocase(coff_targets[k].name, arch)) coff_target_number = k;
    if (!coff_target_number) msg_report(601, arch);
  }
  w->target = &coff_targets[coff_target_number];
  byte_order = w->target->big_endian;
  w->data_unit = w->target->data_unit;
  w->segment_unit = w->target->segment_unit;
  w->has_dos_paths = w->target->has_dos_paths;
  w->has_frame_pointer = w->target->has_frame_pointer;
  w->has_line_per_number = w->target->has_line_per_number;
  w->left_out_classes = w->target->left_out_classes;
}

// The target and its units, or a fatal message.
void choose_target(writer* w) {
  if (run.classes.empty()) msg_report(599);
  const char* first = run.processor_tokens.empty() ? nullptr : run.processor_tokens[0].c_str();
  if (w->fl->magic) choose_pic_processor(w, first);   // a form of its own has no target row
  else choose_generic_target(w, first);
  w->has_dos_paths = w->has_dos_paths || w->fl->has_dos_paths;
  w->word_mask = w->fl->type_bytes == 4 ? 0xFFFFFFFF : 0xFFFF;
  w->pointer_size = w->fl->pointer_size ? w->fl->pointer_size : w->target->pointer_size;
  if (current_machine)
    for (const basic_type_row* r = current_machine->basic_types; r && r->name; r++)
      if (!strcmp(r->name, "f")) w->float_size = r->size;
}

}  // namespace

coff_type coff_type_word(const type_chain* chain, bool microchip, int target) {
  writer w;
  w.fl = microchip ? &coff_pic_flavour : &coff_generic_flavour;
  if (!microchip) w.target = &coff_targets[target > 0 && target < COFF_TARGET_COUNT ? target : 11];
  w.word_mask = w.fl->type_bytes == 4 ? 0xFFFFFFFF : 0xFFFF;
  w.pointer_size = w.fl->pointer_size ? w.fl->pointer_size : w.target->pointer_size;
  type_info t = type_word(&w, chain);
  coff_type r;
  r.word = t.word;
  r.has_aux = t.has_aux;
  r.size = t.aux.size;
  for (int k = 0; k < 4; k++) r.dims[k] = t.aux.dims[k];
  return r;
}

namespace {

// Which segments are classes (given by -N) and how many are at or before each.
void mark_class_segments(writer* w) {
  const uint32_t n_segments = vec_size(model.segments);
  w->class_segment.assign(n_segments + 1, 0);
  w->class_before.assign(n_segments + 1, 0);
  for (uint32_t k = 1; k <= n_segments; k++) {
    const char* name = model_segment_get(k)->name;
    for (const std::string& c : run.classes)
      if (c == name) w->class_segment[k] = 1;
    w->class_before[k] = w->class_before[k - 1] + w->class_segment[k];
  }
}

// Sections: ["ABS"], the segments that are no classes, the data blocks;
// false after the message when there are more than the header can count.
bool make_sections(writer* w) {
  if (w->fl->has_abs_section) {
    coff_section abs;
    abs.name = "ABS";
    abs.flags = 0x1000;
    w->sections.push_back(abs);
  }
  std::unordered_map<std::string, uint32_t> seen;
  for (uint32_t k = 1; k <= vec_size(model.segments); k++) {
    if (w->class_segment[k]) continue;
    const model_segment* s = model_segment_get(k);
    coff_section si;
    uint32_t earlier = seen[s->name]++;
    si.name = earlier ? std::string(s->name) + "." + std::to_string(earlier) : std::string(s->name);
    if (!w->fl->has_long_section_names && si.name.size() > 8) si.name.resize(8);
    si.paddr = s->start / w->segment_unit;
    si.size = s->length;
    si.flags = 0x80;
    w->sections.push_back(si);
  }
  w->first_data_section = static_cast<uint32_t>(w->sections.size() + 1);
  for (uint32_t k = 0; k < vec_size(model.data); k++) {
    const model_data* d = static_cast<const model_data*>(vec_get(model.data, k));
    coff_section si;
    si.name = "_text" + std::to_string(k);
    si.paddr = d->address / w->data_unit;
    si.size = d->length;
    si.flags = 0x20;
    si.block = d;
    w->sections.push_back(si);
  }
  for (uint32_t k = 0; k < w->sections.size(); k++)
    if (w->sections[k].block) w->by_address.push_back(k + 1);
  std::stable_sort(w->by_address.begin(), w->by_address.end(), [w](uint32_t a, uint32_t b) {
    return w->sections[a - 1].block->address < w->sections[b - 1].block->address;
  });
  if (w->sections.size() <= 0xFFFF) return true;
  msg_report(MSG_WRITE_ERROR, w->path);
  return false;
}

// The model's symbols that the scope walk did not describe, as labels.
void write_labels(writer* w) {
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    for (uint32_t i = 0; i < file->n_symbols; i++) {
      const model_symbol* s = file->symbols[i];
      if ((s->flags & MS_LOCAL) || w->written.count(s)) continue;
      add(w, make(shown_name(w, s->name), s->value, w->fl->label_section, 0, C_LABEL));
    }
  }
}

// A ".file" and ".eof" for each assembler source with lines; the files, in order.
std::vector<const model_file*> write_assembler_files(writer* w) {
  std::vector<const model_file*> as_files;
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    size_t n = strlen(file->name);
    if (!file->n_lines || n < 3 || strcasecmp(file->name + n - 3, ".as") != 0) continue;
    aux_entry a;
    a.is_file = true;
    char* s = path_subst(file->name);
    a.file = s;
    free(s);
    std::replace(a.file.begin(), a.file.end(), '/', '\\');
    size_t k = add(w, with_aux(make(".file", 0, N_DEBUG, 0, C_FILE), a));
    w->file_index[file] = w->entries[k].index;
    add(w, make(".eof", 0, N_DEBUG, 0, C_EOF));
    as_files.push_back(file);
  }
  return as_files;
}

// The symbol table: the scope walk, bit groups, labels, assembler files; then
// the end and tag indexes and each function's lines. Returns the assembler files.
std::vector<const model_file*> write_symbol_table(writer* w) {
  if (scope_root)
    for (scope_node* m : scope_root->children)
      if (m->kind == SK_MODULE) {
        std::vector<size_t> blocks;
        walk(w, m, &blocks);
      }
  write_bit_groups(w);   // none unless the form groups them
  if (w->fl->has_eof_entries && w->any_file) add(w, make(".eof", 0, N_DEBUG, 0, C_EOF));
  write_labels(w);
  std::vector<const model_file*> as_files;
  if (w->fl->has_eof_entries) as_files = write_assembler_files(w);
  if (!w->fl->has_ends_past_close)   // a ".bf" ends at the next ".bf"
    for (size_t k = 0; k + 1 < w->bf_entries.size(); k++)
      w->entries[w->bf_entries[k]].aux.end = w->entries[w->bf_entries[k + 1]].index;
  for (const auto& [pos, tag] : w->tag_refs) {
    auto it = w->tags.find(tag);
    if (pos < w->entries.size() && it != w->tags.end()) w->entries[pos].aux.tag = it->second;
  }
  for (function_info& f : w->functions) gather_lines(w, &f);
  return as_files;
}

// The raw data of the data sections after the headers; the offset past it.
size_t place_raw_data(writer* w, coff_bytes* o) {
  const uint32_t nsec = static_cast<uint32_t>(w->sections.size());
  size_t offset = 20 + w->fl->optional_size + 40 * static_cast<size_t>(nsec) +
                  (w->fl->has_segment_header_room ? 40 * static_cast<size_t>(vec_size(model.segments)) : 0);
  o->at(0, offset);
  for (coff_section& s : w->sections) {
    if (!s.block) continue;
    s.scnptr = static_cast<uint32_t>(offset);
    if (s.block->length) memcpy(o->at(offset, s.block->length), s.block->bytes, s.block->length);
    offset += s.block->length;
  }
  return offset;
}

// A function's lines: the generic form's function entry and one entry a line,
// or the PIC form's entry for every address of every line.
void put_function_lines(writer* w, coff_line_writer* lw, const function_info& f) {
  if (!w->fl->has_line_source) {
    if (!f.has_symbol) return;
    lw->put(0, 0, f.symbol, 0);
    for (const model_line* l : f.lines) lw->put(0, l->number, l->start, 0);
    return;
  }
  const uint32_t step = current_machine && current_machine->line_step ? current_machine->line_step : 1;
  const uint32_t span = current_machine && current_machine->function_span ? current_machine->function_span : 1;
  model_file* file = f.file ? model_find_file(f.file) : nullptr;
  uint32_t source = file && w->file_index.count(file) ? w->file_index[file] : 0;
  for (size_t k = 0; k < f.lines.size(); k++) {
    const model_line* l = f.lines[k];
    uint64_t last = k + 1 == f.lines.size() ? static_cast<uint64_t>(l->start) + span - 1 : l->end;
    for (uint64_t a = l->start; a <= last && lw->n < 0xFFFF; a += step) lw->put(source, l->number, static_cast<uint32_t>(a), f.symbol);
  }
}

// The line entries of every data section: its functions' lines, then the
// lines of the assembler files that fall in it.
void place_line_entries(writer* w, coff_bytes* o, size_t* offset, const std::vector<const model_file*>& as_files) {
  const uint32_t line_size = w->fl->line_size ? w->fl->line_size : w->target->line_size;
  const uint32_t step = current_machine && current_machine->line_step ? current_machine->line_step : 1;
  std::vector<std::vector<const function_info*>> section_functions(w->sections.size() + 1);
  for (const function_info& f : w->functions)
    if (uint32_t k = data_section_at(w, static_cast<uint64_t>(f.address) * w->data_unit)) section_functions[k].push_back(&f);
  std::vector<std::vector<std::pair<const model_file*, const model_line*>>> section_lines(w->sections.size() + 1);
  for (const model_file* file : as_files)
    for (uint32_t k = 0; k < file->n_lines; k++)
      if (uint32_t at = file->lines[k]->start ? data_section_at(w, file->lines[k]->start) : 0)
        section_lines[at].emplace_back(file, file->lines[k]);
  for (size_t number = 1; number <= w->sections.size(); number++) {
    coff_section& s = w->sections[number - 1];
    if (!s.block) continue;
    s.lnnoptr = static_cast<uint32_t>(*offset);
    coff_line_writer lw{w->fl, o, offset, line_size};
    for (const function_info* f : section_functions[number]) put_function_lines(w, &lw, *f);
    for (const auto& [file, l] : section_lines[number])
      for (uint64_t a = l->start; a <= std::max(l->start, l->end) && lw.n < 0xFFFF; a += step)
        lw.put(w->file_index[file], l->number, static_cast<uint32_t>(a), 0);
    s.nlnno = lw.n;
    if (!lw.n) s.lnnoptr = 0;
  }
}

void place_symbols(writer* w, coff_bytes* o, size_t* offset) {
  const uint32_t size = w->fl->symbol_size;
  for (const entry& e : w->entries) {
    coff_put_symbol(*w->fl, &w->strings, o->at(*offset, size), e);
    *offset += size;
    if (e.has_aux) {
      put_aux(w, o->at(*offset, size), e.aux);
      *offset += size;
    }
  }
}

// The processor's optional header of the PIC form.
void place_processor_header(const writer* w, coff_bytes* o) {
  if (!w->fl->optional_size) return;
  uint8_t* p = o->at(20, w->fl->optional_size);
  put_u16(p, 0x5678);                  // the optional header magic debuggers look for
  put_u32(p + 2, 96302);
  put_u32(p + 6, w->processor_id);
  put_u32(p + 10, w->rom_width);
  put_u32(p + 14, w->ram_width);
}

}  // namespace

// The whole file in memory: headers, raw data, line entries, symbols, strings.
bool coff_write_flavour(FILE* out, const char* path, const coff_flavour& fl) {
  writer w;
  w.fl = &fl;
  w.path = path;
  choose_target(&w);                                      // the target and its units
  mark_class_segments(&w);
  if (!make_sections(&w)) return false;
  std::vector<const model_file*> as_files = write_symbol_table(&w);
  coff_bytes o;
  size_t offset = place_raw_data(&w, &o);
  place_line_entries(&w, &o, &offset, as_files);
  const uint32_t symptr = static_cast<uint32_t>(offset);
  place_symbols(&w, &o, &offset);
  std::vector<std::array<uint8_t, 8>> names = coff_place_strings(fl, &w.strings, w.sections, &o, offset);
  coff_place_headers(fl, &o, fl.magic ? fl.magic : w.target->magic,
                     fl.header_flags ? fl.header_flags : (w.target->header_flags | 3), symptr, w.count, w.sections, names);
  place_processor_header(&w, &o);
  if (fwrite(o.b.data(), 1, o.size(), out) != o.size()) msg_report(MSG_WRITE_ERROR, path);
  return true;
}

// ---- the parts every writer places ---------------------------------------------------------

void coff_put_symbol(const coff_flavour& fl, coff_strings* strings, uint8_t* p, const coff_symbol& e) {
  if (fl.has_plain_string_table) put_u32(p, strings->add(e.name));
  else coff_name_field(strings, p, e.name);
  put_u32(p + fl.value_at, e.value);
  if (fl.section_bytes == 4) put_u32(p + 12, static_cast<uint32_t>(e.section));
  else put_u16(p + 12, static_cast<uint32_t>(e.section) & 0xFFFF);
  if (fl.type_bytes == 4) put_u32(p + fl.type_at, e.type);
  else if (fl.type_bytes == 2) put_u16(p + fl.type_at, e.type);
  else p[fl.type_at] = static_cast<uint8_t>(e.type);
  p[fl.class_at] = e.cls;
  if (fl.has_aux_count) p[fl.class_at + 1] = e.has_aux ? 1 : 0;
}

// An entry whose line does not fit a 16-bit field is left out (as the COD
// writer leaves it out), never written with its line cut.
void coff_line_writer::put(uint32_t source, uint32_t line, uint32_t address, uint32_t function) {
  if (n >= 0xFFFF) return;
  if (line > 0xFFFF && (fl->has_line_source || size == 6)) return;
  uint8_t* p = o->at(*offset, size);
  if (fl->has_line_source) {
    put_u32(p, source);
    put_u16(p + 4, line);
    put_u32(p + 6, address);
    put_u16(p + 10, 0);
    put_u32(p + 12, function);
  } else {
    put_u32(p, address);
    if (size == 6) put_u16(p + 4, line);
    else put_u32(p + 4, line);
  }
  *offset += size;
  n++;
}

std::vector<std::array<uint8_t, 8>> coff_place_strings(const coff_flavour& fl, coff_strings* strings,
                                                       const std::vector<coff_section>& sections, coff_bytes* o,
                                                       size_t offset) {
  std::vector<std::array<uint8_t, 8>> names(sections.size());
  for (size_t k = 0; k < sections.size(); k++) {
    names[k].fill(0);
    if (fl.has_long_section_names) coff_name_field(strings, names[k].data(), sections[k].name);
    else memcpy(names[k].data(), sections[k].name.data(), std::min<size_t>(8, sections[k].name.size()));
  }
  const size_t head = fl.has_plain_string_table ? 1 : 4;   // the zero byte, or the length field
  uint8_t* h = o->at(offset, head);
  if (!fl.has_plain_string_table) put_u32(h, static_cast<uint32_t>(4 + strings->bytes.size()));
  if (!strings->bytes.empty()) memcpy(o->at(offset + head, strings->bytes.size()), strings->bytes.data(), strings->bytes.size());
  return names;
}

void coff_place_headers(const coff_flavour& fl, coff_bytes* o, uint16_t magic, uint16_t flags, uint32_t symptr,
                        uint32_t count, const std::vector<coff_section>& sections,
                        const std::vector<std::array<uint8_t, 8>>& names) {
  uint8_t* h = o->at(0, 20);
  h[0] = static_cast<uint8_t>(magic >> 8);
  h[1] = static_cast<uint8_t>(magic);
  put_u16(h + 2, static_cast<uint32_t>(sections.size()));
  put_u32(h + 4, coff_time_stamp());
  put_u32(h + 8, symptr);
  put_u32(h + 12, count);
  put_u16(h + 16, fl.optional_size);
  put_u16(h + 18, flags);
  for (size_t k = 0; k < sections.size(); k++) {
    const coff_section& s = sections[k];
    uint8_t* p = o->at(20 + fl.optional_size + 40 * k, 40);
    memcpy(p, names[k].data(), 8);
    put_u32(p + 8, s.paddr);
    put_u32(p + 12, fl.is_virtual_physical ? s.paddr : 0);
    put_u32(p + 16, s.size);
    put_u32(p + 20, s.scnptr);
    put_u32(p + 28, s.lnnoptr);
    put_u16(p + 34, s.nlnno);
    put_u32(p + 36, s.flags);
  }
}
