// Extended OMF-51: OMF-51 records with typed debug items, type definitions,
// tool information and source file names. Read like OMF-51; dumped with the
// extended records in readable form; written from the scope tree when an
// SDB file was read (nested scopes, typed symbols, each function's code and
// lines, type entries numbered from 32 in the record that follows them),
// else like OMF-51 with longer names.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "msg.h"
#include "msg_numbers.h"
#include "omf.h"

namespace {

// Detects, reads, dumps and writes OMF-51 files with the extended records, leaving reading to the
// shared OMF routines. The writer builds one record at a time in the body of eomf_writer.
// open_item starts or continues a debug record, callers push entries behind it, and flush writes
// it, putting a pending source name and the pending type entries first because the debug entries
// refer to types by index. Scope and content records flush before they use the body. The typed
// writer also tracks the address range already written, so that code placed beside its function is
// not repeated at the end.
enum : uint8_t {
  R_HEADER = 0x02, R_END = 0x04, R_CONTENT = 0x06, R_SCOPE = 0x10, R_DEBUG = 0x12, R_TYPEDEF = 0x20,
  R_KEIL_DEBUG = 0x22, R_SOURCE = 0x24, R_INFO = 0x70,
};
// Two flag bits of a model symbol, used beside MS_LOCAL. write_scope sets MS_WRITTEN on a public
// symbol it has written with a type, and write_typed then leaves that symbol out of its untyped
// rest.
constexpr uint32_t MS_FUNCTION = 4, MS_WRITTEN = 8;
// The most bytes that the pending type entries may take together; an entry that would pass it is
// reported as message 622.
constexpr size_t TYPEDEF_LIMIT = 32768;

const omf_kind kinds[] = {
    {0x02, "Module header"},   {0x04, "Module END"},     {0x06, "Content"},       {0x08, "Fixup"},
    {0x0E, "Segment Def"},     {0x10, "Scope Def"},      {0x12, "Debug Item"},    {0x16, "Public Def"},
    {0x18, "External Def"},    {0x26, "LIB Modlocs"},    {0x28, "LIB Modname"},   {0x2A, "LIB Dictionary"},
    {0x2C, "LIB Header"},      {0x22, "Keil Debug Item"}, {0x20, "Keil typedef"}, {0x70, "Keil info"},
    {0x24, "Source file name"},
};

// The position is the type index that entries store, so the order is part of the format.
// basic_index returns positions in this table: a four-byte signed integer is 6, signed long.
const char* const basic_names[13] = {"typeless", "bit", "signed char", "unsigned char", "signed int", "unsigned int",
                                     "signed long", "unsigned long", "float", "double", "code label", "void",
                                     "float big endian"};
// Indexed by the memory space byte of a pointer entry, with the numbers pointer_space returns; 0
// is a pointer without a named space.
const char* const space_names[6] = {"", "IDATA", "XDATA", "PDATA", "DATA", "CODE"};

// ---- the writer -------------------------------------------------------------------------------

struct eomf_writer {
  // Its open_type is nonzero while a debug record is being collected in its body, and flush sets
  // it back to 0.
  omf_writer w;
  std::vector<uint8_t> typedefs;       // type entries not yet written
  // The number the next type entry will get. It has to advance once for each entry appended, since
  // an entry's number is simply its position in the record.
  uint32_t next_index = 32;
  // Valid only for the entries now in typedefs, so both are cleared together.
  std::unordered_map<std::string, uint32_t> types;   // type (its elements) -> index
  const model_file* source = nullptr;  // the current source file
  std::string source_text;
  const model_file* source_written = nullptr;
  bool any_range = false;
  // One unbroken range from low up to but excluding high, meaningful only once any_range is set.
  uint64_t low = 0, high = 0;          // the content already written
};

std::string name_upper(const std::string& s) {
  std::string out = s.substr(0, 255);
  for (char& c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return out;
}

// A symbol's name in a debug item: case kept, one leading '_' dropped, 255 characters.
std::string item_name(const char* name) {
  // A null name counts as empty. _main becomes main, and __x becomes _x.
  std::string s = name ? name : "";
  if (!s.empty() && s[0] == '_') s.erase(0, 1);
  return s.substr(0, 255);
}

// A name as its count byte and its characters, at most limit of them and
// never more than the count byte holds (255).
void put_name_raw(std::vector<uint8_t>* body, const std::string& s, size_t limit) {
  const size_t n = std::min({s.size(), limit, size_t{255}});
  const size_t at = body->size();
  body->resize(at + 1 + n);
  (*body)[at] = static_cast<uint8_t>(n);
  if (n) memcpy(body->data() + at + 1, s.data(), n);
}

// Writes the current source name once for each change of file. The body may hold an open debug
// record at this point, so it is swapped out, the record is written from a fresh body, and the old
// contents are put back.
void source_record(eomf_writer* e) {
  if (!e->source || e->source == e->source_written) return;
  std::vector<uint8_t> keep;
  keep.swap(e->w.body);
  e->w.body = {0, 0, 0};
  put_name_raw(&e->w.body, name_upper(e->source_text.empty() ? e->source->name : e->source_text), 255);
  e->w.record(R_SOURCE);
  e->w.body.swap(keep);
  e->source_written = e->source;
}

// Ends one numbering of types. The map and the counter are reset even when there was nothing to
// write, because an index from the old record would name a different type in the next one.
void flush_typedefs(eomf_writer* e) {
  if (!e->typedefs.empty()) {
    std::vector<uint8_t> keep;
    keep.swap(e->w.body);
    e->w.body = e->typedefs;
    e->w.record(R_TYPEDEF);
    e->w.body.swap(keep);
  }
  e->typedefs.clear();
  e->types.clear();
  e->next_index = 32;
}

// The order matters: the type entries have to precede the debug record whose entries hold their
// indexes. With no record open this does nothing, and pending type entries stay pending.
void flush(eomf_writer* e) {
  if (e->w.open_type) {
    source_record(e);
    flush_typedefs(e);
    e->w.record(e->w.open_type);
    e->w.open_type = 0;
  }
}

// A record is continued while it has at most 500 bytes, so the last entry may carry it past that.
// The type is compared first because only an open record is sure to have a kind byte in its body.
bool can_continue(const eomf_writer* e, uint8_t type, uint8_t kind) {
  return e->w.open_type == type && e->w.body.size() <= 500 && e->w.body[0] == kind;
}

void open_item(eomf_writer* e, uint8_t type, uint8_t kind) {
  if (can_continue(e, type, kind)) return;
  flush(e);
  // flush writes the source name only when a record was open, so it is asked for again here;
  // otherwise the first debug record after a change of file would come before its name.
  source_record(e);
  e->w.open_type = type;
  e->w.body.assign(1, kind);
}

// The codes are 0, 1 and 2 to open a module, a block and a function, and the same plus 3 to close
// them, as write_scope uses them.
void scope_def(eomf_writer* e, uint8_t block, const std::string& name) {
  flush(e);
  e->w.body.assign(1, block);
  put_name_raw(&e->w.body, name_upper(name), 255);
  e->w.record(R_SCOPE);
}

void append(eomf_writer* e, std::initializer_list<uint8_t> bytes) {
  if (e->typedefs.size() + bytes.size() > TYPEDEF_LIMIT) msg_report(622);
  e->typedefs.insert(e->typedefs.end(), bytes);
}
void append_name(eomf_writer* e, const std::string& s, size_t limit) {
  std::vector<uint8_t> b;
  put_name_raw(&b, s, limit);
  if (e->typedefs.size() + b.size() > TYPEDEF_LIMIT) msg_report(622);
  e->typedefs.insert(e->typedefs.end(), b.begin(), b.end());
}

// Covers elements 0 to i, where element 0 is the innermost type. Chains that agree up to i
// therefore share an entry, and the node pointer keeps two structures apart.
std::string type_key(const type_chain* c, uint32_t i) {
  std::string k;
  for (uint32_t j = 0; j <= i; j++) {
    const type_elem& t = c->elems[j];
    char buf[96];
    snprintf(buf, sizeof buf, "%u:%u:%u:%p:%.16s|", t.kind, t.value, t.size, static_cast<const void*>(t.node), t.text);
    k += buf;
  }
  return k;
}

// Declared ahead because the entry builders call it for the types they refer to, and it calls them
// in turn.
uint32_t type_index(eomf_writer* e, const type_chain* c, uint32_t i);

// The structure entry gives the size in one byte, a member entry the offset,
// a bit-field entry the bit offset and width each in one byte.
bool struct_fits_its_entries(const scope_node* s) {
  if (s->struct_size > 0xFF) return false;
  for (const struct_member& m : s->members)
    if (m.offset > 0xFF || m.bits[0] > 0xFF || m.bits[1] > 0xFF) return false;
  return true;
}

// A structure the entries cannot describe has none: its variables are
// typeless rather than of a size and offsets cut to a byte.
uint32_t struct_index(eomf_writer* e, const scope_node* s, const std::string& key) {
  if (!struct_fits_its_entries(s)) {
    // The 0 is stored, so later uses of this structure find it in the map and stay typeless
    // without a second check.
    e->types[key] = 0;
    return 0;
  }
  // The tag entry goes in first so that its index is known when the structure entry is written; 0
  // stands for no tag.
  uint32_t tag = 0;
  if (s->tag_text && *s->tag_text) {
    append(e, {0x24, 0});
    append_name(e, s->tag_text, 255);
    tag = e->next_index++;
  }
  // Entered before the members are visited, so that a structure holding a pointer to itself finds
  // an index and the recursion ends. That inner reference keeps 0, typeless, while later uses get
  // the index stored at the end.
  e->types[key] = 0;
  // Member types are settled before the list is begun, because type_index appends whole entries of
  // its own, which must not land inside the list.
  std::vector<uint32_t> member_types;
  for (const struct_member& m : s->members) {
    if (m.bits[0]) {
      // A nonzero width marks a bit field. Its entry holds the bit offset and then the width, and
      // is made anew for each bit field rather than looked up.
      append(e, {0x26, 1, static_cast<uint8_t>(m.bits[1]), static_cast<uint8_t>(m.bits[0])});
      member_types.push_back(e->next_index++);
    } else {
      member_types.push_back(m.type && m.type->count ? type_index(e, m.type, m.type->count - 1) : 0);
    }
  }
  // Member lists of at most 255 bytes each; the structure names the first.
  uint32_t list = 0;
  size_t k = 0;
  // The body runs at least once, so a structure without members still gets a list with count 0.
  // Nothing else is appended between the lists, so their indexes follow one another.
  do {
    std::vector<uint8_t> entry = {0x20, 0, 0};
    uint8_t count = 0;
    for (; k < s->members.size(); k++) {
      const struct_member& m = s->members[k];
      std::vector<uint8_t> one = {static_cast<uint8_t>(m.offset), 0, static_cast<uint8_t>(member_types[k])};
      put_name_raw(&one, m.name ? m.name : "", 200);
      // With ten-character names a member takes 14 bytes, so 3 + 18 * 14 = 255 fills a list and
      // the 19th member starts the next. The test on count lets the first member in regardless;
      // names are cut to 200 characters, so it takes at most 204 bytes.
      if (count && entry.size() + one.size() > 255) break;
      entry.insert(entry.end(), one.begin(), one.end());
      count++;
    }
    entry[1] = count;
    if (e->typedefs.size() + entry.size() > TYPEDEF_LIMIT) msg_report(622);
    e->typedefs.insert(e->typedefs.end(), entry.begin(), entry.end());
    uint32_t index = e->next_index++;
    if (!list) list = index;
  } while (k < s->members.size());
  append(e, {0x25, static_cast<uint8_t>(s->struct_size), 0, static_cast<uint8_t>(list), static_cast<uint8_t>(tag)});
  uint32_t index = e->next_index++;
  e->types[key] = index;
  return index;
}

// The first matching test wins when several bits are set. The results index space_names.
uint32_t pointer_space(uint32_t bits) {
  if (bits & 0x20) return 1;
  if (bits & 0x1004) return 2;
  if (bits & 0x80) return 3;
  if (bits & 0x08) return 4;
  if (bits & 0x400) return 5;
  return 0;
}

uint32_t type_index(eomf_writer* e, const type_chain* c, uint32_t i);

// The fixed index of a basic type or an enumeration (0: none).
uint32_t basic_index(const type_elem& t) {
  // An enumeration is treated as one byte or two: signed gives 2 or 4, otherwise 3 or 5. Without a
  // node it is 5, unsigned int.
  if (t.kind == TK_ENUM) {
    bool is_signed = t.node && t.node->enum_class == BC_SIGNED;
    bool one = t.node && t.node->enum_size == 1;
    return is_signed ? (one ? 2 : 4) : (one ? 3 : 5);
  }
  if (t.value == BC_VOID) return 11;
  if (t.value == BC_SIGNED) return t.size == 1 ? 2 : t.size == 2 ? 4 : t.size == 4 ? 6 : 0;
  if (t.value == BC_UNSIGNED) return t.size == 1 ? 3 : t.size == 2 ? 5 : t.size == 4 ? 7 : 0;
  if (t.value == BC_FLOAT) return 12;
  return 0;
}

// The typedef entry of a function, pointer or array at element i, appended; its index.
uint32_t function_entry(eomf_writer* e, const type_chain* c, uint32_t i) {
  // The result type comes first, because its own entries must be appended and numbered before this
  // one.
  uint32_t result = i ? type_index(e, c, i - 1) : 0;
  append(e, {0x23, static_cast<uint8_t>(result), 0});
  return e->next_index++;
}

uint32_t pointer_entry(eomf_writer* e, const type_chain* c, uint32_t i) {
  uint32_t below = i ? i - 1 : 0, space = 0;
  // A qualifier just below the pointer tells the memory space of the target and is then stepped
  // over. For unsigned char, a qualifier with bit 0x04 and a pointer, space is 2 and the target is
  // element 0, index 3.
  if (i && c->elems[below].kind == TK_QUALIFIER) {
    space = pointer_space(c->elems[below].value);
    below = below ? below - 1 : 0;
  }
  uint32_t target = i ? type_index(e, c, below) : 0;
  // The machine knows how wide this pointer is; without one, two bytes are assumed.
  uint32_t size = current_machine ? current_machine->type_size(c, i) : 2;
  append(e, {0x28, static_cast<uint8_t>(space ? 2 : 1), static_cast<uint8_t>(size), static_cast<uint8_t>(space), 1, 0, 0, 0,
             static_cast<uint8_t>(target)});
  return e->next_index++;
}

// An array of more elements than the entry's two bytes count has no entry (typeless).
uint32_t array_entry(eomf_writer* e, const type_chain* c, uint32_t i) {
  const type_elem& t = c->elems[i];
  if (t.value > 0xFFFF) return 0;
  uint32_t element = i ? type_index(e, c, i - 1) : 0;
  // One dimension, then the element count with the low byte first: 300 is stored as 0x2C 0x01,
  // which typedef_array puts together again.
  append(e, {0x22, 1, static_cast<uint8_t>(t.value & 0xFF), static_cast<uint8_t>((t.value >> 8) & 0xFF),
             static_cast<uint8_t>(element)});
  return e->next_index++;
}

// The type index of a chain up to element i: a fixed one for basic types,
// else the typedef entry made once for each distinct type.
uint32_t type_index(eomf_writer* e, const type_chain* c, uint32_t i) {
  const type_elem& t = c->elems[i];
  // A qualifier has no entry of its own, so the index is that of the type below it.
  if (t.kind == TK_QUALIFIER) return i ? type_index(e, c, i - 1) : 0;
  if (t.kind == TK_BASIC || t.kind == TK_ENUM) return basic_index(t);
  std::string key = type_key(c, i);
  auto it = e->types.find(key);
  if (it != e->types.end()) return it->second;
  uint32_t index = 0;
  switch (t.kind) {
    case TK_FUNCTION: index = function_entry(e, c, i); break;
    case TK_POINTER: index = pointer_entry(e, c, i); break;
    case TK_ARRAY: index = array_entry(e, c, i); break;
    // struct_index keeps the map itself, since it must enter the structure before its members, and
    // so this case returns directly.
    case TK_STRUCT: return t.node ? struct_index(e, t.node, key) : 0;
    default: return 0;
  }
  e->types[key] = index;
  return index;
}

// One typed symbol entry in a Keil Debug Item, withdrawn and retried in a
// new record when its types do not fit the open one.
void typed_item(eomf_writer* e, uint8_t kind, const std::string& name, uint32_t offset, uint8_t info, const type_chain* c) {
  // The fill, counter and map are saved so that entries made for this symbol can be taken back.
  // The open record must be written with its own types alone.
  size_t fill = e->typedefs.size();
  uint32_t index_before = e->next_index;
  auto types_before = e->types;
  uint32_t index = c && c->count ? type_index(e, c, c->count - 1) : 0;
  // The symbol joins the open record only if the counter stayed below 256 and the record can take
  // more. If the counter stands at 250 and the type needs ten entries, it reaches 260, so they are
  // withdrawn and made again from 32 in a new record.
  if (!(e->next_index < 256 && can_continue(e, R_KEIL_DEBUG, kind))) {
    e->typedefs.resize(fill);
    e->next_index = index_before;
    e->types = std::move(types_before);
    flush(e);
    // flush leaves type entries alone when no record is open, so they are written out here to make
    // sure the numbering restarts.
    flush_typedefs(e);
    index = c && c->count ? type_index(e, c, c->count - 1) : 0;
    if (e->next_index >= 256) {   // one type needs more entries than the index byte numbers: typeless
      e->typedefs.clear();
      e->types.clear();
      e->next_index = 32;
      index = 0;
    }
    open_item(e, R_KEIL_DEBUG, kind);
  }
  std::vector<uint8_t>& b = e->w.body;
  // An entry is a zero byte, the info byte, the offset with its low byte first, the type index and
  // the name. plain_item writes the same layout with type 0.
  b.push_back(0);
  b.push_back(info);
  b.push_back(static_cast<uint8_t>(offset & 0xFF));
  b.push_back(static_cast<uint8_t>((offset >> 8) & 0xFF));
  b.push_back(static_cast<uint8_t>(index));
  put_name_raw(&b, name, 255);
}

uint8_t segment_kind_of(uint32_t segment) {
  // A stand-alone symbol with just its segment set lets the shared routine, which takes a symbol,
  // answer for a segment number.
  model_symbol probe;
  probe.segment = segment;
  return omf_segment_kind(&probe);
}

// Cuts each data block to the range and writes it in records of at most 256 data bytes: a block of
// 0x250 bytes at 0x100 gives 256, 256 and 80 bytes. A block outside the range gives from >= to and
// writes nothing.
void write_range(eomf_writer* e, uint64_t lo, uint64_t hi) {
  flush(e);
  for (uint32_t k = 0; k < vec_size(model.data); k++) {
    const model_data* d = static_cast<const model_data*>(vec_get(model.data, k));
    uint64_t from = std::max<uint64_t>(d->address, lo), to = std::min<uint64_t>(static_cast<uint64_t>(d->address) + d->length, hi);
    for (uint64_t a = from; a < to; a += 256) {
      uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(256, to - a));
      e->w.body.push_back(0);
      e->w.u16(static_cast<uint32_t>(a));
      e->w.body.insert(e->w.body.end(), d->bytes + (a - d->address), d->bytes + (a - d->address) + n);
      e->w.record(R_CONTENT);
    }
  }
}

// The content of [lo, hi) not written yet.
void content(eomf_writer* e, uint64_t lo, uint64_t hi) {
  // With 0x100 to 0x200 already written, a request for 0x50 to 0x300 writes 0x50 to 0x100 and then
  // 0x200 to 0x300. Filling gaps keeps the written part one range, so two bounds are enough to
  // remember it.
  if (hi <= lo) return;
  if (!e->any_range) {
    write_range(e, lo, hi);
    e->any_range = true;
    e->low = lo;
    e->high = hi;
    return;
  }
  if (lo < e->low) {   // below: up to what was written, the gap included
    write_range(e, lo, e->low);
    e->low = lo;
    if (hi <= e->high) return;
    lo = e->high;
  }
  if (hi <= e->high) return;
  lo = e->high;         // above: from what was written on (nothing is written twice)
  write_range(e, lo, hi);
  e->high = hi;
}

// Walks the children twice: first the symbols that belong to this scope itself, then the nested
// scopes, whose scope records would otherwise cut in among those symbols. Symbols the machine
// cannot locate are left out.
void write_scope(eomf_writer* e, scope_node* scope) {
  flush(e);
  const model_file* lines_file = nullptr;
  for (scope_node* c : scope->children) {
    locate_result where;
    if (c->kind == SK_EXTERN) {
      if (!current_machine || !current_machine->locate(c, scope, &where)) continue;
      uint8_t k = segment_kind_of(where.segment);
      // Bit 0x40 is added for a variable in a segment of known kind; a function keeps the bare
      // kind.
      uint8_t info = static_cast<uint8_t>(k | (k && !type_is_function(c->type) ? 0x40 : 0));
      typed_item(e, 1, item_name(c->name), where.value, info, c->type);
      if (model_symbol* s = model_find_symbol(c->name)) s->flags |= MS_WRITTEN;
    } else if (c->kind == SK_STATIC || c->kind == SK_AUTO || c->kind == SK_PARAM || c->kind == SK_REG) {
      if (!current_machine || !current_machine->locate(c, scope, &where)) continue;
      uint8_t k = segment_kind_of(where.segment);
      typed_item(e, 0, item_name(c->name), static_cast<uint32_t>(c->location), static_cast<uint8_t>(k | (k ? 0x40 : 0)), c->type);
    } else if (c->kind == SK_FILENAME) {
      // The file found last in this pass serves functions that stand before the first file name in
      // the second pass.
      lines_file = model_find_file(c->name);
    }
  }
  flush(e);
  for (scope_node* c : scope->children) {
    if (c->kind == SK_MODULE) {
      scope_def(e, 0, c->name);
      write_scope(e, c);
      scope_def(e, 3, c->name);
    } else if (c->kind == SK_BLOCK) {
      scope_def(e, 1, "");
      write_scope(e, c);
      scope_def(e, 4, "");
    } else if (c->kind == SK_FUNC) {
      std::string name = item_name(c->function ? c->function->name : c->name);
      scope_def(e, 2, name);
      // A function is written as two nested scopes, the function and a block inside it. They are
      // closed below in reverse order.
      scope_def(e, 1, "");
      write_scope(e, c);
      if (lines_file) {
        std::vector<const model_line*> lines;
        // The start values form an empty range, so that without a matching line lo stays above hi
        // and no content is written.
        uint64_t lo = 0xFFFF, hi = 0;
        for (uint32_t k = 0; k < lines_file->n_lines; k++) {
          const model_line* l = lines_file->lines[k];
          if (l->number < c->first_line || l->number > c->last_line) continue;
          lines.push_back(l);
          lo = std::min<uint64_t>(lo, l->start);
          hi = std::max<uint64_t>(hi, l->start);
          // A line's code ends where the next line entry starts. With lines at 0x100 and 0x108 and
          // the next function's first line at 0x120, the range is 0x100 to 0x120. The last line of
          // the file has no successor, and the bytes behind its start are left to the closing
          // content call in write_typed.
          if (k + 1 < lines_file->n_lines) hi = std::max<uint64_t>(hi, lines_file->lines[k + 1]->start);
        }
        if (lo < hi) content(e, lo, hi);
        for (const model_line* l : lines) {
          // Asked for at each line, since a full record has to be followed by a new one. A line
          // takes five bytes after the kind byte, so the 100th brings the body to 501 and the next
          // line opens a record.
          open_item(e, R_DEBUG, 3);
          e->w.body.push_back(0);
          e->w.u16(l->start);
          e->w.u16(l->number);
        }
      }
      scope_def(e, 4, "");
      scope_def(e, 5, name);
    } else if (c->kind == SK_FILENAME) {
      lines_file = model_find_file(c->name);
    }
  }
}

// A tree without a module among the root's children does not count, and such a run is written by
// write_plain.
bool has_scope_tree() {
  if (!scope_root) return false;
  for (const scope_node* c : scope_root->children)
    if (c->kind == SK_MODULE) return true;
  return false;
}

// A symbol of the model as an untyped debug item (kind: 1 public, 0 local):
// its segment kind, value and name.
void plain_item(eomf_writer* e, const model_symbol* s, uint8_t item_kind) {
  open_item(e, R_DEBUG, item_kind);
  uint8_t kind = omf_segment_kind(s);
  e->w.body.push_back(0);
  e->w.body.push_back(static_cast<uint8_t>(kind | (kind && !(s->flags & MS_FUNCTION) ? 0x40 : 0)));
  e->w.u16(s->value);
  e->w.body.push_back(0);
  put_name_raw(&e->w.body, item_name(s->name), 255);
}

void write_typed(eomf_writer* e, const char* path) {
  std::string module = omf_module_name(path);
  // Each separator replaces the name found so far, so the part after the last one remains; a path
  // without separators keeps the name set above.
  for (const char* p = path; *p; p++)   // the last path component
    if (*p == '/' || *p == '\\') module = omf_module_name(p + 1);
  e->w.body.clear();
  put_name_raw(&e->w.body, name_upper(module), 255);
  e->w.body.push_back(0xFF);
  e->w.body.push_back(0x00);
  e->w.record(R_HEADER);
  for (scope_node* m : scope_root->children) {
    if (m->kind != SK_MODULE) continue;
    std::string name = omf_module_name(m->name);
    scope_def(e, 0, name);
    // The module's source record is tied to a model file named like the module with .c added.
    if (model_file* f = model_find_file((name + ".c").c_str())) {
      e->source = f;
      e->source_text = name + ".c";
    }
    write_scope(e, m);
    scope_def(e, 3, name);
  }
  for (uint32_t f = 1; f <= vec_size(model.files); f++) {
    model_file* file = model_file_at(f);
    for (uint32_t k = 0; k < file->n_symbols; k++) {
      const model_symbol* s = file->symbols[k];
      // Locals are left out, and so are public symbols that write_scope has already written with
      // their types.
      if (s->flags & (MS_LOCAL | MS_WRITTEN)) continue;
      plain_item(e, s, 1);
    }
  }
  // Adds what no function's lines covered: the part below the written range and the part above it.
  content(e, 0, 0xFFFFFFFFull);
  flush(e);
  e->w.body.clear();
  put_name_raw(&e->w.body, name_upper(module), 255);
  for (uint8_t b : {0x00, 0x00, 0x0F, 0x00}) e->w.body.push_back(b);
  e->w.record(R_END);
}

// Writes one module scope for each model file. The first file gives the header and end records
// their name, and it is kept even when empty; later files without symbols and lines are skipped. A
// model without files writes nothing.
void write_plain(eomf_writer* e) {
  uint32_t n_files = vec_size(model.files);
  if (!n_files) return;
  for (uint32_t f = 1; f <= n_files; f++) {
    model_file* file = model_file_at(f);
    if (f > 1 && !file->n_symbols && !file->n_lines) continue;
    std::string name = omf_module_name(file->name);
    if (f == 1) {
      put_name_raw(&e->w.body, name_upper(name), 255);
      e->w.body.push_back(0xFF);
      e->w.body.push_back(0x00);
      e->w.record(R_HEADER);
    }
    scope_def(e, 0, name);
    // Public symbols go first and locals second, because a debug record holds one kind only and a
    // mixed order would start a new record at each change.
    for (int local = 0; local < 2; local++)
      for (uint32_t k = 0; k < file->n_symbols; k++) {
        const model_symbol* s = file->symbols[k];
        if (((s->flags & MS_LOCAL) != 0) != (local == 1)) continue;
        plain_item(e, s, local ? 0 : 1);
      }
    for (uint32_t k = 0; k < file->n_lines; k++) {
      open_item(e, R_DEBUG, 3);
      e->w.body.push_back(0);
      e->w.u16(file->lines[k]->start);
      e->w.u16(file->lines[k]->number);
    }
    scope_def(e, 3, name);
    // The content is written once, after the first module, for the whole model.
    if (f == 1) {
      flush(e);
      e->w.content();
    }
  }
  e->w.body.clear();
  put_name_raw(&e->w.body, name_upper(omf_module_name(model_file_at(1)->name)), 255);
  for (uint8_t b : {0x00, 0x00, 0x0F, 0x00}) e->w.body.push_back(b);
  e->w.record(R_END);
}

std::string printable(const std::string& s) {
  std::string out;
  for (char c : s)
    if (isprint(static_cast<unsigned char>(c))) out += c;
  return out;
}

}  // namespace

// Indexes up to 12 have fixed names, and the others are shown in hexadecimal to match the
// numbering of the typedef dump. Index 32 reads Typedef(20) for a symbol and type(0x20) inside a
// type entry, while 13 reads Unknown(D) for a symbol.
std::string eomf_type_name(uint32_t index, bool in_symbol) {
  char buf[32];
  if (index <= 12) return basic_names[index];
  if (in_symbol) snprintf(buf, sizeof buf, index > 31 ? "Typedef(%X)" : "Unknown(%X)", index);
  else snprintf(buf, sizeof buf, "type(0x%X)", index);
  return buf;
}

// One typedef entry a key; each reads its entry from the cursor and is false
// when the record does not hold it.
bool typedef_params(FILE* out, omf_cursor* c) {
  const uint8_t* p;
  // The first byte is the key itself, since dump_typedef looks at it without moving the cursor.
  // The other typedef readers count it in the same way.
  if (!omf_bytes(c, 3, &p)) return false;
  uint8_t count = p[1];
  if (p[2]) fprintf(out, "%X ", p[2]);
  fputs("params (", out);
  for (uint32_t k = 0; k < count; k++) {
    const uint8_t* m;
    std::string name;
    // The members read so far are already printed when one is cut short; the caller then ends the
    // line with its message.
    if (!omf_bytes(c, 3, &m) || !omf_name(c, &name)) return false;
    fprintf(out, "%s%s %s offs %X/%X", k ? ", " : "", eomf_type_name(m[2], false).c_str(), printable(name).c_str(), m[0], m[1]);
  }
  fputc(')', out);
  return true;
}

bool typedef_array(FILE* out, omf_cursor* c) {
  const uint8_t* p;
  if (!omf_bytes(c, 5, &p)) return false;
  fprintf(out, "Array[%u] of %s", p[2] | p[3] << 8, eomf_type_name(p[4], false).c_str());
  return true;
}

bool typedef_function(FILE* out, omf_cursor* c) {
  const uint8_t* p;
  if (!omf_bytes(c, 3, &p)) return false;
  fprintf(out, "Function returning %s ", eomf_type_name(p[1], false).c_str());
  if (p[2]) fprintf(out, "parms 0x%X", p[2]);
  else fputs("no parms", out);
  return true;
}

bool typedef_tag(FILE* out, omf_cursor* c) {
  const uint8_t* p;
  std::string name;
  if (!omf_bytes(c, 2, &p) || !omf_name(c, &name)) return false;
  fputs("tag", out);
  if (p[1]) fprintf(out, "(%X)", p[1]);
  fprintf(out, " %s", printable(name).c_str());
  return true;
}

bool typedef_struct(FILE* out, omf_cursor* c) {
  const uint8_t* p;
  if (!omf_bytes(c, 5, &p)) return false;
  fprintf(out, "struct size %d", p[1]);
  if (p[2]) fprintf(out, "(%X)", p[2]);
  fprintf(out, " membs %s tag 0x%X", eomf_type_name(p[3], false).c_str(), p[4]);
  return true;
}

bool typedef_bitfield(FILE* out, omf_cursor* c) {
  const uint8_t* p;
  if (!omf_bytes(c, 4, &p)) return false;
  // Printed as width@offset, so 3@4 is a field of three bits at bit 4.
  fprintf(out, "bitfield(%u@%u)", p[3], p[2]);
  return true;
}

bool typedef_pointer(FILE* out, omf_cursor* c) {
  const uint8_t* p;
  if (!omf_bytes(c, 9, &p)) return false;
  // A space number outside the table prints as nothing; the raw bytes that follow still show it.
  fprintf(out, "Pointer to %s size %u %s (", eomf_type_name(p[8], false).c_str(), p[2], p[3] < 6 ? space_names[p[3]] : "");
  for (int k = 1; k <= 7; k++) fprintf(out, "%X ", p[k]);
  fputc(')', out);
  return true;
}

// An unknown key: named, and the next byte read as a key.
bool typedef_unknown(FILE* out, omf_cursor* c) {
  fprintf(out, "Unknown key 0x%02X", c->body[c->at]);
  // Moving on by one byte keeps the dump loop going. The byte also takes up an index, so the
  // numbers printed after it are one higher.
  c->at++;
  return true;
}

bool dump_typedef(FILE* out, omf_cursor* c) {
  static const struct {
    uint8_t key;
    bool (*dump)(FILE*, omf_cursor*);
  } keys[] = {{0x20, typedef_params}, {0x22, typedef_array},    {0x23, typedef_function}, {0x24, typedef_tag},
              {0x25, typedef_struct}, {0x26, typedef_bitfield}, {0x28, typedef_pointer}};
  uint8_t key = c->body[c->at];
  for (const auto& k : keys)
    if (k.key == key) return k.dump(out, c);
  return typedef_unknown(out, c);
}

// The cursor is a copy, so the caller's position stays put. Numbering starts at 0x20, as in the
// writer. After a bad length the dump stops, since the start of the next entry is no longer known.
void eomf_dump_typedefs(FILE* out, omf_cursor c) {
  fputc('\n', out);
  for (uint32_t index = 0x20; c.at < c.end; index++) {
    fprintf(out, "%27s0x%2.2X = ", "", index);
    if (!dump_typedef(out, &c)) {
      fputs("Bad length\n", out);
      return;
    }
    fputc('\n', out);
  }
}

void eomf_dump_info(FILE* out, omf_cursor c) {
  fputc('\n', out);
  static const char* const file_kinds[5] = {"output", "source", "header", "linker script", "object/library"};
  const uint8_t* p;
  while (c.at < c.end) {
    // Unlike in the typedef dump, the key is consumed here, so p[0] below is the byte after it.
    uint8_t key = c.body[c.at++];
    std::string name;
    fputs("\t\t", out);
    if (key <= 4) {
      if (!omf_bytes(&c, 5, &p) || !omf_name(&c, &name)) {
        fputs("Bad length\n", out);
        return;
      }
      fprintf(out, "File: %s", file_kinds[key]);
      if (p[0]) fprintf(out, " (%X)", p[0]);
      // The time is four bytes, lowest first. The top byte is widened before the shift, because a
      // value of 0x80 or more shifted by 24 would not fit a signed int.
      time_t t = static_cast<time_t>(static_cast<uint32_t>(p[1] | p[2] << 8 | p[3] << 16 | static_cast<uint32_t>(p[4]) << 24));
      // The question mark stays when the time cannot be converted.
      char text[64] = "?";
      struct tm tm {};
      if (localtime_r(&t, &tm)) strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &tm);
      fprintf(out, ", Time = %s; Name = '%s'\n", text, printable(name).c_str());
    } else if (key == 255) {
      if (!omf_name(&c, &name)) {
        fputs("Bad length\n", out);
        return;
      }
      fprintf(out, "Command line: '%s'\n", name.c_str());
    } else {
      fprintf(out, "Unknown key 0x%02X\n", key);
    }
  }
}

bool eomf51_check(src_file* in) {
  omf_record r;
  // Info records may come before the module header and are passed over; the first record of
  // another type decides. Input without one is refused.
  while (omf_read_record(in, &r, false))
    if (r.type != R_INFO) return r.type == R_HEADER;
  return false;
}

bool eomf51_read(src_file* in) { return omf_read_records(in, kinds, std::size(kinds), "eomf51"); }

bool eomf51_write(FILE* out, const char* path) {
  // The values follow the order of the fields in eomf_writer, so a field added there needs its
  // place here. The 32 must agree with the number flush_typedefs restarts from.
  eomf_writer e{{out, path, {}, 0}, {}, 32, {}, nullptr, {}, nullptr, false, 0, 0};
  if (has_scope_tree()) write_typed(&e, path);
  else write_plain(&e);
  return true;
}

bool eomf51_dump(src_file* in, FILE* out) {
  return omf_dump_records(in, out, "Extended OMF-51 file dump:\n", kinds, std::size(kinds), true);
}
