// The DWARF 2 generator of the ELF writer: one compile unit per module of
// the scope tree, with a shared abbreviation table, and one line-number
// program per unit from the model's line records. Sections: .debug_abbrev,
// .debug_info, .debug_line. Function addresses come from the model's
// symbols (the function's name and "__end_of" + name), variable locations
// from the machine description. References are offsets from the unit's
// start (DW_FORM_ref4). A structure is built whole before it is appended, so
// a pointer to the structure inside it is filled in when it is done.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "vantrel.h"

namespace {

// DWARF 2 constants.
enum : uint32_t {
  TAG_array = 0x01, TAG_enumeration = 0x04, TAG_formal_parameter = 0x05, TAG_member = 0x0d, TAG_pointer = 0x0f,
  TAG_compile_unit = 0x11, TAG_structure = 0x13, TAG_subroutine = 0x15, TAG_typedef = 0x16, TAG_union = 0x17,
  TAG_subrange = 0x21, TAG_base = 0x24, TAG_const = 0x26, TAG_enumerator = 0x28, TAG_subprogram = 0x2e,
  TAG_variable = 0x34, TAG_volatile = 0x35,
  AT_sibling = 0x01, AT_location = 0x02, AT_name = 0x03, AT_byte_size = 0x0b, AT_bit_offset = 0x0c,
  AT_bit_size = 0x0d, AT_stmt_list = 0x10, AT_low_pc = 0x11, AT_high_pc = 0x12, AT_language = 0x13,
  AT_const_value = 0x1c, AT_producer = 0x25, AT_upper_bound = 0x2f, AT_data_member_location = 0x38,
  AT_decl_file = 0x3a, AT_decl_line = 0x3b, AT_encoding = 0x3e, AT_external = 0x3f, AT_frame_base = 0x40,
  AT_type = 0x49,
  FORM_addr = 0x01, FORM_data2 = 0x05, FORM_data4 = 0x06, FORM_string = 0x08, FORM_block1 = 0x0a,
  FORM_data1 = 0x0b, FORM_flag = 0x0c, FORM_udata = 0x0f, FORM_ref4 = 0x13,
  ATE_boolean = 2, ATE_float = 4, ATE_signed = 5, ATE_signed_char = 6, ATE_unsigned = 7, ATE_unsigned_char = 8,
  OP_addr = 0x03, OP_plus_uconst = 0x23, OP_reg29 = 0x6d, OP_regx = 0x90, OP_fbreg = 0x91, OP_bregx = 0x92,
  LNS_copy = 1, LNS_advance_pc = 2, LNS_advance_line = 3, LNS_set_file = 4, LNS_const_add_pc = 8,
  LNE_end_sequence = 1, LNE_set_address = 2,
};
constexpr uint8_t OPCODE_BASE = 10, LINE_RANGE = 15;
constexpr int LINE_BASE = -5;

typedef std::vector<uint8_t> bytes;

void u8(bytes* b, uint32_t v) { b->push_back(static_cast<uint8_t>(v)); }
void u16(bytes* b, uint32_t v) {
  uint8_t t[2];
  put_u16(t, v);
  b->insert(b->end(), t, t + 2);
}
void u32(bytes* b, uint32_t v) {
  uint8_t t[4];
  put_u32(t, v);
  b->insert(b->end(), t, t + 4);
}
void set32(bytes* b, size_t at, uint32_t v) { put_u32(b->data() + at, v); }
// A constant's form: the narrowest given (data1 or data2) or a wider one when
// the value needs it, so that a size, file or line is never cut to its form.
uint32_t data_form(uint32_t v, uint32_t narrowest) {
  if (v <= 0xFF && narrowest == FORM_data1) return FORM_data1;
  return v <= 0xFFFF ? FORM_data2 : FORM_data4;
}
void put_data(bytes* b, uint32_t form, uint32_t v) {
  if (form == FORM_data1) u8(b, v);
  else if (form == FORM_data2) u16(b, v);
  else u32(b, v);
}
void uleb(bytes* b, uint64_t v) {
  uint8_t t[10], *p = t;
  put_uleb128(&p, v);
  b->insert(b->end(), t, p);
}
void sleb(bytes* b, int64_t v) {
  uint8_t t[10], *p = t;
  put_sleb128(&p, v);
  b->insert(b->end(), t, p);
}
void str(bytes* b, const char* s) { b->insert(b->end(), s, s + strlen(s) + 1); }

// An abbreviation: tag, children flag, (attribute, form) pairs.
struct shape {
  uint32_t tag;
  bool children;
  std::vector<std::pair<uint32_t, uint32_t>> attributes;
  bool operator<(const shape& o) const {
    return std::tie(tag, children, attributes) < std::tie(o.tag, o.children, o.attributes);
  }
};

// Where a function keeps its autos and parameters, and so how its DIEs give
// their locations.
enum frame_form : uint8_t {
  FRAME_FIXED,    // blocks at fixed addresses (the compiled stack): DW_OP_addr
  FRAME_OFFSET,   // the machine's offsets from the function's frame: DW_OP_fbreg
  FRAME_STACK,    // a reentrant function's frame on the software stack: DW_OP_fbreg of the offset
};

// What the generator keeps for one ELF output.
struct generator {
  bytes abbrev, info, line;
  std::map<shape, uint32_t> codes;          // abbreviation code by shape
  uint32_t address_size = 2;
  // per unit
  size_t unit_start = 0;
  std::map<std::string, int64_t> types;     // DIE offset by type key (-1 while being built)
  std::multimap<std::string, size_t> fixups; // references to a structure being built: where they are
  std::vector<std::string> files{""}, directories{""};
  std::vector<uint32_t> file_models{0};     // model file index of each file entry
  std::vector<uint32_t> file_dirs{0};       // directory number of each file entry
  uint32_t current_file = 0;
  uint32_t frame_base = 0;
  frame_form frame = FRAME_FIXED;           // of the innermost function
  scope_node* body = nullptr;               // the innermost function body
  uint32_t low = 0xFFFFFFFF, high = 0;
};

uint32_t abbreviation(generator* g, const shape& s) {
  auto it = g->codes.find(s);
  if (it != g->codes.end()) return it->second;
  uint32_t code = static_cast<uint32_t>(g->codes.size() + 1);
  g->codes.emplace(s, code);
  uleb(&g->abbrev, code);
  uleb(&g->abbrev, s.tag);
  u8(&g->abbrev, s.children ? 1 : 0);
  for (auto [at, form] : s.attributes) {
    uleb(&g->abbrev, at);
    uleb(&g->abbrev, form);
  }
  u8(&g->abbrev, 0);
  u8(&g->abbrev, 0);
  return code;
}

uint32_t offset_in_unit(const generator* g, const bytes& where) {
  return static_cast<uint32_t>(where.size() - g->unit_start);
}

void address(generator* g, bytes* b, uint64_t v) {
  for (uint32_t i = 0; i < g->address_size; i++) {
    uint32_t shift = byte_order ? 8 * (g->address_size - 1 - i) : 8 * i;
    u8(b, shift < 64 ? static_cast<uint32_t>(v >> shift) : 0);
  }
}

// ---- types ---------------------------------------------------------------------------

int64_t type_die(generator* g, const type_chain* c, uint32_t last);

std::string type_key(const type_chain* c, uint32_t last) {
  std::string key;
  for (uint32_t i = last + 1; i-- > 0;) {
    key += c->elems[i].text;
    if (c->elems[i].node) {
      key += '@';
      key += std::to_string(reinterpret_cast<uintptr_t>(c->elems[i].node));
    }
    key += '|';
  }
  return key;
}

void basic_name(const type_elem& e, const char** name, uint32_t* encoding) {
  static const std::map<std::string, std::pair<const char*, uint32_t>> names = {
      {"c", {"char", ATE_signed_char}},          {"s", {"short int", ATE_signed}},
      {"i", {"int", ATE_signed}},                {"m", {"short long int", ATE_signed}},
      {"l", {"long int", ATE_signed}},           {"uc", {"unsigned char", ATE_unsigned_char}},
      {"us", {"short unsigned int", ATE_unsigned}}, {"ui", {"unsigned int", ATE_unsigned}},
      {"um", {"short long unsigned int", ATE_unsigned}}, {"ul", {"long unsigned int", ATE_unsigned}},
      {"f", {"float", ATE_float}},               {"d", {"double", ATE_float}},
  };
  auto it = names.find(e.text);
  *name = it != names.end() ? it->second.first : e.text;
  *encoding = e.value == BC_SIGNED ? ATE_signed : e.value == BC_UNSIGNED ? ATE_unsigned
            : e.value == BC_FLOAT ? ATE_float : ATE_boolean;
  if (it != names.end()) *encoding = it->second.second;
}

int64_t emit_basic(generator* g, const type_elem& e) {
  if (e.value == BC_VOID) return 0;
  const char* name;
  uint32_t encoding;
  basic_name(e, &name, &encoding);
  int64_t at = offset_in_unit(g, g->info);
  uleb(&g->info, abbreviation(g, {TAG_base, false, {{AT_name, FORM_string}, {AT_byte_size, FORM_data1}, {AT_encoding, FORM_data1}}}));
  str(&g->info, name);
  u8(&g->info, e.size);
  u8(&g->info, encoding);
  return at;
}

int64_t emit_ref_die(generator* g, uint32_t tag, int64_t target, bool with_size, uint32_t size) {
  shape s{tag, false, {}};
  if (target > 0) s.attributes.push_back({AT_type, FORM_ref4});
  if (with_size) s.attributes.push_back({AT_byte_size, FORM_data1});
  int64_t at = offset_in_unit(g, g->info);
  uleb(&g->info, abbreviation(g, s));
  if (target > 0) u32(&g->info, static_cast<uint32_t>(target));
  if (with_size) u8(&g->info, size);
  return at;
}

int64_t emit_enum(generator* g, const scope_node* n) {
  const char* name = n->second_name ? n->second_name : n->name;
  shape s{TAG_enumeration, true, {{AT_sibling, FORM_ref4}}};
  if (*name) s.attributes.push_back({AT_name, FORM_string});
  s.attributes.push_back({AT_byte_size, FORM_data1});
  int64_t at = offset_in_unit(g, g->info);
  uleb(&g->info, abbreviation(g, s));
  size_t sibling = g->info.size();
  u32(&g->info, 0);
  if (*name) str(&g->info, name);
  u8(&g->info, n->enum_size);
  uint32_t code = abbreviation(g, {TAG_enumerator, false, {{AT_name, FORM_string}, {AT_const_value, FORM_data4}}});
  for (const enum_member& m : n->enum_members) {
    uleb(&g->info, code);
    str(&g->info, m.name);
    u32(&g->info, static_cast<uint32_t>(m.value));
  }
  u8(&g->info, 0);
  set32(&g->info, sibling, offset_in_unit(g, g->info));
  return at;
}

// A structure: members' types first (they may be emitted now), then the
// structure in a buffer of its own; references to it from inside (a
// pointer to itself) are filled in when it is appended.
int64_t emit_struct(generator* g, const scope_node* n, const std::string& key) {
  g->types[key] = -1;
  std::vector<int64_t> member_types;
  for (const struct_member& m : n->members) {
    int64_t t = m.type && m.type->count ? type_die(g, m.type, m.type->count - 1) : 0;
    if (t <= 0) msg_report(MSG_DWARF_NO_TYPE, m.name ? m.name : "");
    member_types.push_back(t);
  }
  bytes die;
  const char* name = n->tag_text;
  shape s{n->is_union ? TAG_union : TAG_structure, true, {{AT_sibling, FORM_ref4}}};
  if (name) s.attributes.push_back({AT_name, FORM_string});
  const uint32_t size_form = data_form(n->struct_size, FORM_data1), file_form = data_form(g->current_file, FORM_data1),
                 line_form = data_form(n->line, FORM_data2);
  for (auto a : {std::pair<uint32_t, uint32_t>{AT_byte_size, size_form}, {AT_decl_file, file_form}, {AT_decl_line, line_form}})
    s.attributes.push_back(a);
  uleb(&die, abbreviation(g, s));
  u32(&die, 0);
  if (name) str(&die, name);
  put_data(&die, size_form, n->struct_size);
  put_data(&die, file_form, g->current_file);
  put_data(&die, line_form, n->line);
  for (size_t i = 0; i < n->members.size(); i++) {
    if (member_types[i] <= 0) continue;
    const struct_member& m = n->members[i];
    bool bits = m.bits[0] != 0;
    shape ms{TAG_member, false, {{AT_name, FORM_string}, {AT_type, FORM_ref4}}};
    if (bits)
      for (uint32_t at : {AT_byte_size, AT_bit_size, AT_bit_offset}) ms.attributes.push_back({at, FORM_data1});
    if (!n->is_union) ms.attributes.push_back({AT_data_member_location, FORM_block1});
    uleb(&die, abbreviation(g, ms));
    str(&die, m.name ? m.name : "");
    u32(&die, static_cast<uint32_t>(member_types[i]));
    if (bits) {
      u8(&die, m.size);
      u8(&die, m.bits[0]);
      u8(&die, 8 * m.size - m.bits[1] - m.bits[0]);
    }
    if (!n->is_union) {
      bytes loc;
      u8(&loc, OP_plus_uconst);
      uleb(&loc, m.offset);
      u8(&die, static_cast<uint32_t>(loc.size()));
      die.insert(die.end(), loc.begin(), loc.end());
    }
  }
  u8(&die, 0);
  int64_t at = offset_in_unit(g, g->info);
  size_t sibling_at = 0;                    // after the abbreviation code
  while (die[sibling_at] & 0x80) sibling_at++;
  sibling_at++;
  g->info.insert(g->info.end(), die.begin(), die.end());
  set32(&g->info, g->unit_start + at + sibling_at, offset_in_unit(g, g->info));
  g->types[key] = at;
  auto [from, to] = g->fixups.equal_range(key);
  for (auto f = from; f != to; ++f) set32(&g->info, f->second, static_cast<uint32_t>(at));
  g->fixups.erase(from, to);
  return at;
}

int64_t emit_array(generator* g, const type_chain* c, uint32_t last) {
  uint32_t inner = last;
  while (inner > 0 && c->elems[inner].kind == TK_ARRAY) inner--;
  if (c->elems[inner].kind == TK_ARRAY) return 0;
  int64_t element = type_die(g, c, inner);
  if (element <= 0) return 0;
  int64_t at = offset_in_unit(g, g->info);
  uleb(&g->info, abbreviation(g, {TAG_array, true, {{AT_sibling, FORM_ref4}, {AT_type, FORM_ref4}}}));
  size_t sibling = g->info.size();
  u32(&g->info, 0);
  u32(&g->info, static_cast<uint32_t>(element));
  uint32_t code = abbreviation(g, {TAG_subrange, false, {{AT_upper_bound, FORM_data4}}});
  for (uint32_t i = last; i > inner; i--) {
    uleb(&g->info, code);
    u32(&g->info, c->elems[i].value ? c->elems[i].value - 1 : 0);
  }
  u8(&g->info, 0);
  set32(&g->info, sibling, offset_in_unit(g, g->info));
  return at;
}

int64_t emit_qualified(generator* g, const type_chain* c, uint32_t last) {
  int64_t t = last ? type_die(g, c, last - 1) : 0;
  if (t <= 0) return 0;
  uint32_t bits = c->elems[last].value;
  if (bits & 0x80000) t = emit_ref_die(g, TAG_const, t, false, 0);
  if (bits & 0x2) t = emit_ref_die(g, TAG_volatile, t, false, 0);
  return t;
}

// The DIE offset of the type up to element last: 0 when it has none, -1 while being built.
int64_t type_die(generator* g, const type_chain* c, uint32_t last) {
  std::string key = type_key(c, last);
  auto it = g->types.find(key);
  if (it != g->types.end() && it->second != 0) return it->second;
  const type_elem& e = c->elems[last];
  int64_t at = 0;
  switch (e.kind) {
    case TK_BASIC: at = emit_basic(g, e); break;
    case TK_FUNCTION: at = emit_ref_die(g, TAG_subroutine, last ? type_die(g, c, last - 1) : 0, false, 0); break;
    case TK_POINTER: {
      int64_t target = last ? type_die(g, c, last - 1) : 0;
      uint32_t size = current_machine ? current_machine->type_size(c, last) : 2;
      if (target >= 0) {
        at = emit_ref_die(g, TAG_pointer, target, true, size);
        break;
      }
      // A structure still being built: its offset is filled in when it is appended.
      at = offset_in_unit(g, g->info);
      uleb(&g->info, abbreviation(g, {TAG_pointer, false, {{AT_type, FORM_ref4}, {AT_byte_size, FORM_data1}}}));
      g->fixups.emplace(type_key(c, last - 1), g->info.size());
      u32(&g->info, 0);
      u8(&g->info, size);
      break;
    }
    case TK_ENUM: at = e.node ? emit_enum(g, e.node) : 0; break;
    case TK_STRUCT: return e.node ? emit_struct(g, e.node, key) : 0;
    case TK_ARRAY: at = emit_array(g, c, last); break;
    case TK_QUALIFIER: at = emit_qualified(g, c, last); break;
    default: break;
  }
  g->types[key] = at;
  return at;
}

int64_t type_of(generator* g, const type_chain* c) { return c && c->count ? type_die(g, c, c->count - 1) : 0; }

// ---- scopes -----------------------------------------------------------------------------

void scope_dies(generator* g, scope_node* scope);

// The C name of a variable or function: the code generator writes the
// assembler's name, which -m strips of its leading '_' ("_main" is main).
const char* c_name(const char* name) {
  return run.strip_underscore && name[0] == '_' && name[1] ? name + 1 : name;
}

void emit_variable(generator* g, scope_node* v, uint32_t location, bool in_slot = false) {
  if (type_is_function(v->type)) return;
  int64_t t = type_of(g, v->type);
  if (t <= 0) {
    msg_report(MSG_DWARF_NO_TYPE, v->name);
    return;
  }
  bool external = v->kind == SK_EXTERN;
  bool param = v->kind == SK_PARAM || (v->flags & SN_REG_PARAM);
  const uint32_t file_form = data_form(g->current_file, FORM_data1), line_form = data_form(v->line, FORM_data2);
  shape s{param ? TAG_formal_parameter : TAG_variable, false,
          {{AT_name, FORM_string}, {AT_decl_file, file_form}, {AT_decl_line, line_form}, {AT_type, FORM_ref4}}};
  if (external) s.attributes.push_back({AT_external, FORM_flag});
  s.attributes.push_back({AT_location, FORM_block1});
  uleb(&g->info, abbreviation(g, s));
  str(&g->info, c_name(v->name));
  put_data(&g->info, file_form, g->current_file);
  put_data(&g->info, line_form, v->line);
  u32(&g->info, static_cast<uint32_t>(t));
  if (external) u8(&g->info, 1);
  bytes loc;
  if ((v->kind == SK_AUTO || v->kind == SK_PARAM) && g->frame == FRAME_STACK) {
    u8(&loc, OP_fbreg);
    sleb(&loc, v->location);
  } else if ((v->kind == SK_AUTO || v->kind == SK_PARAM) && g->frame == FRAME_OFFSET) {
    u8(&loc, OP_fbreg);
    sleb(&loc, static_cast<int64_t>(location) - static_cast<int64_t>(g->frame_base));
  } else if (v->kind == SK_REG && !in_slot) {
    u8(&loc, OP_regx);
    uleb(&loc, location);
  } else {
    u8(&loc, OP_addr);
    address(g, &loc, location);
  }
  u8(&g->info, static_cast<uint32_t>(loc.size()));
  g->info.insert(g->info.end(), loc.begin(), loc.end());
}

// An abbreviation code in exactly `width` bytes (a ULEB128 may carry
// continuation bytes of zero), so a code can be replaced in place by another.
void uleb_wide(bytes* b, size_t at, uint64_t v, size_t width) {
  for (size_t i = 0; i < width; i++, v >>= 7) (*b)[at + i] = static_cast<uint8_t>((v & 0x7F) | (i + 1 < width ? 0x80 : 0));
}

size_t uleb_size(uint64_t v) {
  size_t n = 1;
  while (v >>= 7) n++;
  return n;
}

bool has_frame_local(const scope_node* scope) {
  for (const scope_node* c : scope->children)
    if (c->kind == SK_AUTO || c->kind == SK_PARAM || (c->kind == SK_BLOCK && has_frame_local(c))) return true;
  return false;
}

// How a function's locals are found, and its DW_AT_frame_base (empty when
// it has no frame). On machines with frames, the frame's offsets from the
// frame base. Elsewhere a function whose blocks the symbol file holds (the
// compiled stack: a non-reentrant function) has its locals at fixed
// addresses, and its frame base is its auto block (else its parameter
// block); a function with locals and without blocks is reentrant, and its
// locals lie at their offsets from the frame register.
frame_form function_frame(generator* g, scope_node* body, bytes* base) {
  machine_family id = current_machine ? current_machine->id : MF_PIC18;
  if (id == MF_DSPIC || id == MF_PIC32) {
    u8(base, OP_reg29);
    return FRAME_OFFSET;
  }
  uint32_t block = 0;
  if (mach_block_address(body, true, &block) || mach_block_address(body, false, &block)) {
    u8(base, OP_addr);
    address(g, base, block);
    return FRAME_FIXED;
  }
  uint32_t reg = mach_frame_register();
  if (reg && has_frame_local(body)) {
    u8(base, OP_bregx);
    uleb(base, reg);
    sleb(base, 0);
    return FRAME_STACK;
  }
  return FRAME_FIXED;
}

// A function the symbol file gives no address is not in the program (the
// linker left it out, unused): it gets no DIE, nor do its locals. A function
// whose body holds no DIE (only line or file records, or locals without
// storage) has no children.
void emit_function(generator* g, scope_node* body) {
  scope_node* f = body->function;
  if (!f) return;
  uint32_t low = 0, high = 0, segment = 0;
  if (!model_global_value(f->name, &low, &segment)) return;
  int64_t ret = f->type && f->type->count > 1 ? type_die(g, f->type, f->type->count - 2) : 0;
  bool children = !body->children.empty();
  bytes frame_base;
  frame_form frame = function_frame(g, body, &frame_base);
  shape s{TAG_subprogram, children, {{AT_name, FORM_string}}};
  if (ret > 0) s.attributes.push_back({AT_type, FORM_ref4});
  for (auto a : {std::pair<uint32_t, uint32_t>{AT_external, FORM_data1}, {AT_decl_file, FORM_udata}, {AT_decl_line, FORM_udata},
                 {AT_low_pc, FORM_addr}, {AT_high_pc, FORM_addr}})
    s.attributes.push_back(a);
  if (!frame_base.empty()) s.attributes.push_back({AT_frame_base, FORM_block1});
  if (!model_global_value((std::string("__end_of") + f->name).c_str(), &high, &segment) || high <= low) high = low + 1;
  uint32_t with_children = abbreviation(g, s);
  uint32_t without_children = with_children;
  if (children) {
    shape leaf = s;
    leaf.children = false;
    without_children = abbreviation(g, leaf);
  }
  size_t code_at = g->info.size(), code_width = uleb_size(std::max(with_children, without_children));
  g->info.resize(code_at + code_width);
  uleb_wide(&g->info, code_at, with_children, code_width);
  str(&g->info, c_name(f->name));
  if (ret > 0) u32(&g->info, static_cast<uint32_t>(ret));
  u8(&g->info, f->kind == SK_EXTERN ? 1 : 0);
  uleb(&g->info, g->current_file);
  uleb(&g->info, f->line);
  address(g, &g->info, low);
  address(g, &g->info, high);
  if (!frame_base.empty()) {
    u8(&g->info, static_cast<uint32_t>(frame_base.size()));
    g->info.insert(g->info.end(), frame_base.begin(), frame_base.end());
  }
  g->low = std::min(g->low, low);
  g->high = std::max(g->high, high);
  uint32_t saved = g->frame_base;
  frame_form saved_frame = g->frame;
  scope_node* saved_body = g->body;
  g->frame_base = body->cached_value;
  g->frame = frame;
  g->body = body;
  size_t header_end = g->info.size();
  scope_dies(g, body);
  g->frame_base = saved;
  g->frame = saved_frame;
  g->body = saved_body;
  if (children && g->info.size() == header_end) uleb_wide(&g->info, code_at, without_children, code_width);
  else if (children) u8(&g->info, 0);
}

void emit_typedef(generator* g, scope_node* n) {
  int64_t t = type_of(g, n->type);
  if (t <= 0) {
    msg_report(MSG_DWARF_NO_TYPE, n->name);
    return;
  }
  const uint32_t file_form = data_form(g->current_file, FORM_data1), line_form = data_form(n->line, FORM_data2);
  uleb(&g->info, abbreviation(g, {TAG_typedef, false, {{AT_name, FORM_string}, {AT_decl_file, file_form},
                                                        {AT_decl_line, line_form}, {AT_type, FORM_ref4}}}));
  str(&g->info, n->name);
  put_data(&g->info, file_form, g->current_file);
  put_data(&g->info, line_form, n->line);
  u32(&g->info, static_cast<uint32_t>(t));
}

// A source-file marker: its entry in the unit's file list becomes current.
void source_file(generator* g, const scope_node* n) {
  std::string path = n->name;
  size_t cut = path.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? "" : path.substr(0, cut);
  std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  for (size_t i = 1; i < g->files.size(); i++)
    if (g->files[i] == base) {
      g->current_file = static_cast<uint32_t>(i);
      return;
    }
  uint32_t dir_number = 0;
  if (!dir.empty()) {
    auto it = std::find(g->directories.begin() + 1, g->directories.end(), dir);
    dir_number = static_cast<uint32_t>(it - g->directories.begin());
    if (it == g->directories.end()) g->directories.push_back(dir);
  }
  g->files.push_back(base);
  model_file* f = model_find_file(n->name);
  g->file_models.push_back(f ? f->index : 0);
  g->file_dirs.push_back(dir_number);
  g->current_file = static_cast<uint32_t>(g->files.size() - 1);
}

bool locate(scope_node* v, scope_node* scope, uint32_t* value) {
  locate_result where;
  if (!current_machine || !current_machine->locate(v, scope, &where)) return false;
  *value = where.value;
  return true;
}

// The DIEs of a scope's children.
void scope_dies(generator* g, scope_node* scope) {
  for (scope_node* c : scope->children) {
    uint32_t location = 0;
    switch (c->kind) {
      case SK_EXTERN: case SK_GLOBAL: case SK_STATIC:
        // A function's DIE comes from its body; its declaration has none.
        if (type_is_function(c->type)) break;
        if (locate(c, scope, &location)) emit_variable(g, c, location);
        else msg_report(MSG_DWARF_NO_LOCATION, c->name);
        break;
      case SK_AUTO: case SK_PARAM: case SK_REG:
        if (locate(c, scope, &location) || (g->frame == FRAME_STACK && c->kind != SK_REG)) emit_variable(g, c, location);
        else if (g->frame == FRAME_FIXED && mach_register_slot(c, g->body, &location)) emit_variable(g, c, location, true);
        break;
      case SK_TYPEDEF: emit_typedef(g, c); break;
      case SK_BLOCK: scope_dies(g, c); break;
      case SK_FUNC: emit_function(g, c); break;
      case SK_ENUM: {
        type_elem e;
        e.kind = TK_ENUM;
        snprintf(e.text, sizeof e.text, "%s", c->name);
        e.node = c;
        type_chain one{1, 1, &e};
        type_die(g, &one, 0);
        break;
      }
      case SK_FILENAME: source_file(g, c); break;
      default: break;
    }
  }
}

// ---- line programs ----------------------------------------------------------------------

void special_row(bytes* b, int64_t dl, uint32_t da) {
  uint32_t carry = da;
  if (da < 16) {
  } else if (da < 32) {
    u8(b, LNS_const_add_pc);
    carry = da - 16;
  } else {
    u8(b, LNS_advance_pc);
    uleb(b, da);
    carry = 0;
  }
  if (dl > 9 || dl < LINE_BASE) {
    u8(b, LNS_advance_line);
    sleb(b, dl);
    dl = 0;
  }
  u8(b, static_cast<uint32_t>((dl - LINE_BASE) + LINE_RANGE * carry + OPCODE_BASE));
}

void line_program(generator* g) {
  bytes& b = g->line;
  size_t start = b.size();
  u32(&b, 0);
  u16(&b, 2);
  size_t header_length = b.size();
  u32(&b, 0);
  for (uint32_t v : {1u, 1u, static_cast<uint32_t>(static_cast<uint8_t>(LINE_BASE)), uint32_t{LINE_RANGE}, uint32_t{OPCODE_BASE}})
    u8(&b, v);
  for (uint32_t n : {0u, 1u, 1u, 1u, 1u, 0u, 0u, 0u, 0u}) uleb(&b, n);
  for (size_t i = 1; i < g->directories.size(); i++) str(&b, g->directories[i].c_str());
  u8(&b, 0);
  for (size_t i = 1; i < g->files.size(); i++) {
    str(&b, g->files[i].c_str());
    uleb(&b, g->file_dirs[i]);
    uleb(&b, 0);
    uleb(&b, 0);
  }
  u8(&b, 0);
  set32(&b, header_length, static_cast<uint32_t>(b.size() - header_length - 4));
  std::vector<const model_line*> lines;
  for (uint32_t k = 0; k < vec_size(model.lines); k++) lines.push_back(static_cast<const model_line*>(vec_get(model.lines, k)));
  std::stable_sort(lines.begin(), lines.end(), [](const model_line* x, const model_line* y) {
    return x->start != y->start ? x->start < y->start : x->number < y->number;
  });
  uint32_t reg_address = 0, reg_file = 1, reg_line = 1, previous_model_file = 0;
  int64_t entry = -1;                       // the file entry of the previous line's file
  bool open = false;                        // a sequence has rows not yet ended
  for (const model_line* l : lines) {
    if (l->file != previous_model_file || entry < 0) {
      previous_model_file = l->file;
      entry = -1;
      for (size_t i = g->files.size(); i-- > 1;)
        if (g->file_models[i] == l->file) {
          entry = static_cast<int64_t>(i);
          break;
        }
    }
    if (entry < 0) continue;
    if (static_cast<uint32_t>(entry) != reg_file) {
      u8(&b, LNS_set_file);
      uleb(&b, static_cast<uint64_t>(entry));
      reg_file = static_cast<uint32_t>(entry);
    }
    g->low = std::min(g->low, l->start);
    g->high = std::max(g->high, l->start);
    uint32_t da = l->start - reg_address;
    int64_t dl = static_cast<int64_t>(l->number) - static_cast<int64_t>(reg_line);
    if (dl == 0 && reg_address != 0) {     // a repeated line ends the sequence (a new one starts with a row)
      u8(&b, LNS_advance_pc);
      uleb(&b, da);
      for (uint32_t v : {0u, 1u, uint32_t{LNE_end_sequence}}) u8(&b, v);
      reg_address = 0, reg_file = 1, reg_line = 1, entry = -1;
      open = false;
      continue;
    }
    if (reg_address == 0) {
      u8(&b, LNS_advance_line);
      sleb(&b, dl);
      u8(&b, 0);
      u8(&b, g->address_size + 1);
      u8(&b, LNE_set_address);
      address(g, &b, l->start);
      u8(&b, LNS_copy);
    } else {
      special_row(&b, dl, da);
    }
    reg_address = l->start;
    reg_line = l->number;
    open = true;
  }
  if (open && entry >= 0) {                 // the last sequence ends one address past its last row
    u8(&b, LNS_advance_pc);
    uleb(&b, 1);
    for (uint32_t v : {0u, 1u, uint32_t{LNE_end_sequence}}) u8(&b, v);
  }
  set32(&b, start, static_cast<uint32_t>(b.size() - start - 4));
}

// ---- units --------------------------------------------------------------------------------

// The name of a path without its folders and its extension.
std::string stem(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  const char* dot = strrchr(base, '.');
  return std::string(base, dot ? static_cast<size_t>(dot - base) : strlen(base));
}

// The source file that a module was compiled from: the first file the SDB
// file names whose stem is the module's ("prog.c" for "prog.obj"); the
// module's own name when it names none (a module without an SDB file).
const char* source_of(const scope_node* scope, const std::string& module_stem) {
  for (const scope_node* c : scope->children) {
    if (c->kind == SK_FILENAME && os_stricmp(stem(c->name).c_str(), module_stem.c_str()) == 0) return c->name;
    if (scope_is_container(c))
      if (const char* found = source_of(c, module_stem)) return found;
  }
  return nullptr;
}

const char* unit_name(const scope_node* module) {
  if (module->kind != SK_MODULE) return module->name;
  const char* source = source_of(module, stem(module->name));
  return source ? source : module->name;
}

void compile_unit(generator* g, scope_node* module) {
  g->low = 0xFFFFFFFF, g->high = 0;
  g->types.clear();
  g->fixups.clear();
  g->files.assign(1, ""), g->directories.assign(1, ""), g->file_models.assign(1, 0), g->file_dirs.assign(1, 0);
  g->current_file = 0, g->frame_base = 0;
  g->unit_start = g->info.size();
  u32(&g->info, 0);
  u16(&g->info, 2);
  u32(&g->info, 0);
  u8(&g->info, g->address_size);
  bool children = module->children.size() >= 2;
  uleb(&g->info, abbreviation(g, {TAG_compile_unit, children, {{AT_stmt_list, FORM_data4}, {AT_producer, FORM_string},
                                                                {AT_language, FORM_data2}, {AT_name, FORM_string},
                                                                {AT_low_pc, FORM_addr}, {AT_high_pc, FORM_addr}}}));
  u32(&g->info, static_cast<uint32_t>(g->line.size()));
  str(&g->info, "Vantrel - MOR-VEL Software");
  u16(&g->info, module->kind == SK_NO_SDB ? 0x8001 : 1);
  str(&g->info, unit_name(module));
  size_t pcs = g->info.size();
  address(g, &g->info, 0);
  address(g, &g->info, 0);
  if (children) {
    scope_dies(g, module);
    u8(&g->info, 0);
  }
  set32(&g->info, g->unit_start, static_cast<uint32_t>(g->info.size() - g->unit_start - 4));
  line_program(g);
  bytes pc;
  address(g, &pc, g->low == 0xFFFFFFFF ? 0 : g->low);
  address(g, &pc, g->high);
  std::copy(pc.begin(), pc.end(), g->info.begin() + static_cast<std::ptrdiff_t>(pcs));
}

}  // namespace

std::vector<dwarf_section> dwarf_write() {
  std::vector<dwarf_section> out;
  if (!scope_root || !current_machine) return out;
  generator g;
  type_elem p;
  p.kind = TK_POINTER;
  snprintf(p.text, sizeof p.text, "*");
  type_elem base;
  base.kind = TK_BASIC;
  type_elem two[2] = {base, p};
  type_chain pointer{2, 2, two};
  uint32_t size = current_machine->type_size(&pointer, 1);
  if (size == 0 || size > 8) msg_report(MSG_ADDRESS_SIZE, static_cast<unsigned long>(size));
  g.address_size = size <= 2 ? size : size <= 4 ? 4 : 8;
  for (scope_node* c : scope_root->children)
    if (c->kind == SK_MODULE || c->kind == SK_NO_SDB) compile_unit(&g, c);
  u8(&g.abbrev, 0);
  out.push_back({".debug_abbrev", g.abbrev});
  out.push_back({".debug_info", g.info});
  out.push_back({".debug_line", g.line});
  return out;
}
