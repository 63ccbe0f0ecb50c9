// The symbol table and the type records: qualifier letters, the base types,
// derivation of pointer, function, array and qualified records, the parser of
// type strings, sizes, structure layout, equality and the text form of types.
#include "coriant.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

// Looked up from the top, so const is read from D and from C.
const qualifier_row qualifier_table[11] = {
    {'D', "const", Q_CONST},          {'V', "volatile", Q_VOLATILE},   {'F', "far", Q_FAR},
    {'N', "near", Q_NEAR},            {'I', "interrupt", Q_INTERRUPT}, {'S', "persistent", Q_PERSISTENT},
    {'W', "control", Q_CONTROL},      {'T', "fastcall", Q_FASTCALL},   {'L', "low_priority", Q_LOW_PRIORITY},
    {'B', "bdata", Q_BDATA},          {'C', "const", Q_CONST},
};

namespace {
struct base_row {
  const char* name;
  uint32_t size;
  arith_kind arith;
};
const base_row base_rows[20] = {
    {"i", 2, AK_SIGNED},  {"s", 2, AK_SIGNED},    {"c", 1, AK_SIGNED},    {"l", 4, AK_SIGNED},
    {"ui", 2, AK_UNSIGNED}, {"us", 2, AK_UNSIGNED}, {"uc", 1, AK_UNSIGNED}, {"ul", 4, AK_UNSIGNED},
    {"f", 3, AK_FLOAT},   {"d", 3, AK_FLOAT},     {"tx", 3, AK_SIGNED},   {"utx", 3, AK_UNSIGNED},
    {"x", 2, AK_SIGNED},  {"ux", 2, AK_UNSIGNED}, {"nx", 1, AK_SIGNED},   {"unx", 1, AK_UNSIGNED},
    {"b", 0, AK_BIT},     {"v", 0, AK_VOID},      {"m", 3, AK_SIGNED},    {"um", 3, AK_UNSIGNED},
};

uint32_t symbols_made = 0;
vec* all_symbols = nullptr;              // every record, in number order
hash_table* string_labels = nullptr;     // label -> "STR_%ld" symbol (128 buckets)

uint32_t label_hash(const void* key) { return (uint32_t)(uintptr_t)key; }

// Type records come from slabs (no allocator header beside each) and go
// together, by sym_reset: the lowering derives a pointer type for every
// address it takes, and none is freed before the end of the run.
constexpr uint32_t TYPE_SLAB = 256;      // records a slab holds
vec* type_slabs = nullptr;               // every slab made
uint32_t type_slab_used = TYPE_SLAB;     // records of the last slab handed out

cg_type* new_type(type_kind kind) {
  cg_type* t = type_alloc();
  t->kind = kind;
  return t;
}

void release_type(cg_type* t) {
  if (t->params) vec_free(t->params);
  if (t->st) {
    vec_free(t->st->members);
    free(t->st);
  }
  if (t->en) {
    vec_free(t->en->values);
    for (uint32_t k = 0; k < vec_size(t->en->names); k++) free(vec_get(t->en->names, k));
    vec_free(t->en->names);
    free(t->en);
  }
}

void release_types() {
  for (uint32_t k = 0; k < vec_size(type_slabs); k++) {
    cg_type* slab = static_cast<cg_type*>(vec_get(type_slabs, k));
    uint32_t made = k + 1 == vec_size(type_slabs) ? type_slab_used : TYPE_SLAB;
    for (uint32_t i = 0; i < made; i++) release_type(&slab[i]);
    free(slab);
  }
  if (type_slabs) vec_clear(type_slabs);
  type_slab_used = TYPE_SLAB;
}
}  // namespace

cg_type* type_alloc() {
  if (type_slab_used == TYPE_SLAB) {
    if (!type_slabs) type_slabs = vec_new();
    vec_push(type_slabs, xalloc(TYPE_SLAB * sizeof(cg_type)));
    type_slab_used = 0;
  }
  cg_type* t = &static_cast<cg_type*>(vec_get(type_slabs, vec_size(type_slabs) - 1))[type_slab_used++];
  *t = cg_type{};
  return t;
}

uint32_t type_records() {
  uint32_t slabs = vec_size(type_slabs);
  return slabs ? (slabs - 1) * TYPE_SLAB + type_slab_used : 0;
}

base_types base = {};
cg_symbol* sym_buckets[SYM_BUCKETS] = {};
int32_t sym_depth = 0;
int32_t sym_depth_line = 0;
bool sym_pointer_analysis_done = false;
uint32_t sym_code_width = 2;

uint32_t qualifier_flag(char letter) {
  for (const qualifier_row& q : qualifier_table)
    if (q.letter == letter) return q.flag;
  return 0;
}

// ---- symbols -------------------------------------------------------------------

uint32_t sym_hash(const char* name) {
  uint32_t h = 0;
  for (const unsigned char* p = (const unsigned char*)name; *p; p++) h = *p + 2 * h;
  return h % SYM_BUCKETS;
}

const char* sym_user_name(const cg_symbol* s) {
  if (!s || !s->name) return "";
  if (s->c_name && strcmp(s->c_name, s->name) != 0) return s->c_name;
  return s->name[0] == '_' && s->name[1] ? s->name + 1 : s->name;
}

// Symbol records come from slabs too and live to the end of the run (a
// record freed at once, a declaration met again, goes back to its slab).
constexpr uint32_t SYMBOL_SLAB = 64;
static vec* symbol_slabs = nullptr;
static uint32_t symbol_slab_used = SYMBOL_SLAB;

static cg_symbol* symbol_alloc() {
  if (symbol_slab_used == SYMBOL_SLAB) {
    if (!symbol_slabs) symbol_slabs = vec_new();
    vec_push(symbol_slabs, xalloc(SYMBOL_SLAB * sizeof(cg_symbol)));
    symbol_slab_used = 0;
  }
  return &static_cast<cg_symbol*>(vec_top(symbol_slabs))[symbol_slab_used++];
}

// The last record handed out goes back; any other stays unused in its slab.
static void symbol_release(cg_symbol* s) {
  if (vec_size(symbol_slabs) && symbol_slab_used > 0 &&
      s == &static_cast<cg_symbol*>(vec_top(symbol_slabs))[symbol_slab_used - 1])
    symbol_slab_used--;
}

static void symbol_slabs_free() {
  for (uint32_t k = 0; k < vec_size(symbol_slabs); k++) free(vec_get(symbol_slabs, k));
  if (symbol_slabs) vec_clear(symbol_slabs);
  symbol_slab_used = SYMBOL_SLAB;
}

cg_symbol* sym_new_unlinked(const char* name) {
  cg_symbol* s = symbol_alloc();
  *s = cg_symbol{};
  s->number = ++symbols_made;
  s->name = xstrdup(name);   // the C and assembler names share it until one changes (sym_rename)
  s->c_name = s->name;
  s->asm_name = s->name;
  s->type = base.v;
  s->depth = sym_depth;
  s->depth_line = sym_depth_line;
  if (!all_symbols) all_symbols = vec_new();
  vec_push(all_symbols, s);
  return s;
}

// Newest first, but never before a deeper symbol, so that each chain runs
// from the deepest scope outwards and closing a scope cuts its head off.
void sym_link(cg_symbol* s) {
  cg_symbol** link = &sym_buckets[sym_hash(s->name)];
  while (*link && (*link)->depth > s->depth) link = &(*link)->next;
  s->next = *link;
  *link = s;
}

cg_symbol* sym_find(const char* name) {
  for (cg_symbol* s = sym_buckets[sym_hash(name)]; s; s = s->next)
    if (strcmp(s->name, name) == 0) return s;
  return nullptr;
}

cg_symbol* sym_find_or_make(const char* name) {
  cg_symbol* s = sym_find(name);
  if (s) return s->kind == 'D' && s->def ? s->def : s;
  s = sym_new_unlinked(name);
  sym_link(s);
  return s;
}

cg_symbol* sym_declare(const char* name) {
  cg_symbol* s = sym_find(name);
  if (s && s->depth == sym_depth) return s;
  s = sym_new_unlinked(name);
  sym_link(s);
  return s;
}

cg_symbol* sym_make_temp() {
  cg_symbol* s = sym_new_unlinked("Fake");
  s->flags |= SF_MADE;
  sym_link(s);
  return s;
}

cg_symbol* sym_string_label(int32_t label) {
  if (!string_labels) string_labels = hash_new(128, label_hash, nullptr);
  const void* key = (const void*)(uintptr_t)(uint32_t)label;
  cg_symbol* s = static_cast<cg_symbol*>(hash_lookup(string_labels, key));
  if (s) return s;
  char name[32];
  snprintf(name, sizeof name, "STR_%ld", (long)label);
  s = sym_new_unlinked(name);
  s->kind = 'F';
  s->storage = SC_STATIC;
  s->flags |= SF_MADE;
  s->label = label;
  s->depth = 0;
  s->type = type_qualify(type_array(base.uc, 0), Q_CONST);
  hash_insert(string_labels, key, s);
  return s;
}

// One of a symbol's three names given a string of its own; the old string
// goes once no other of its names shares it.
void sym_rename(cg_symbol* s, char* cg_symbol::*field, char* text) {
  char* old = s->*field;
  s->*field = text;
  if (old != s->name && old != s->c_name && old != s->asm_name) free(old);
}

void sym_free(cg_symbol* s) {
  if (!s) return;
  if (all_symbols && vec_size(all_symbols) && vec_top(all_symbols) == s) vec_pop(all_symbols);
  if (s->asm_name != s->name && s->asm_name != s->c_name) free(s->asm_name);
  if (s->c_name != s->name) free(s->c_name);
  free(s->name);
  free(s->call_name);
  bs_free(s->regs_used);
  if (s->params) vec_free(s->params);
  if (s->autos) vec_free(s->autos);
  if (s->moved_autos) vec_free(s->moved_autos);
  if (s->reg_vars) vec_free(s->reg_vars);
  if (s->init_items) vec_free(s->init_items);
  for (uint32_t i = 0; i < vec_size(s->init_layout); i++) free(vec_get(s->init_layout, i));
  if (s->init_layout) vec_free(s->init_layout);   // a symbol initialised without a declaration of its own
  for (vec* v : {s->targets, s->flows_from, s->callers, s->arg_partners})
    if (v) vec_free(v);
  symbol_release(s);
}

void sym_close_scope(int32_t new_depth) {
  for (cg_symbol*& head : sym_buckets)
    while (head && head->depth > new_depth) head = head->next;
}

uint32_t sym_count() { return symbols_made; }
vec* sym_all() {
  if (!all_symbols) all_symbols = vec_new();
  return all_symbols;
}

// Structures laid out with a bit-field wider than a byte before their member
// names came (cg_type*): see struct layout below.
static vec* awaiting_names = nullptr;

void sym_reset() {
  forget_sized_initialisers();   // they name symbols freed here
  if (awaiting_names) vec_clear(awaiting_names);
  for (cg_symbol*& head : sym_buckets) head = nullptr;
  if (string_labels) hash_clear(string_labels);
  vec* symbols = all_symbols;
  all_symbols = nullptr;
  for (uint32_t i = 0; symbols && i < vec_size(symbols); i++) sym_free(static_cast<cg_symbol*>(vec_get(symbols, i)));
  all_symbols = symbols;
  if (all_symbols) vec_clear(all_symbols);
  symbol_slabs_free();
  release_types();
  symbols_made = 0;
  sym_depth = 0;
  sym_depth_line = 0;
  sym_pointer_analysis_done = false;
}

void sym_install_base_types(bool ieee_double) {
  for (cg_symbol*& head : sym_buckets) head = nullptr;
  base = {};
  for (const base_row& row : base_rows) {
    cg_type* t = new_type(TK_BASE);
    t->name = row.name;
    t->size = row.size;
    t->arith = row.arith;
    if (ieee_double && strcmp(row.name, "d") == 0) t->size = 4;
    cg_symbol* s = sym_new_unlinked(row.name);
    s->kind = 'N';
    s->flags |= SF_BASE_TYPE;
    s->type = t;
    sym_link(s);
    if (strcmp(row.name, "v") == 0) base.v = t;
    if (strcmp(row.name, "d") == 0) base.d = t;
    if (strcmp(row.name, "b") == 0) base.b = t;
    if (strcmp(row.name, "uc") == 0) base.uc = t;
    if (strcmp(row.name, "x") == 0) base.x = t;
    if (strcmp(row.name, "ux") == 0) base.ux = t;
    if (strcmp(row.name, "i") == 0) base.i = t;
    if (strcmp(row.name, "l") == 0) base.l = t;
  }
  // Symbols made before the base types existed (none in a run) get void.
  for (cg_symbol* head : sym_buckets)
    for (cg_symbol* s = head; s; s = s->next)
      if (!s->type) s->type = base.v;
}

// ---- derivation ------------------------------------------------------------------

cg_type* type_strip(cg_type* t) {
  while (t && t->kind == TK_QUALIFIED) t = t->sub;
  return t;
}

uint32_t type_quals(const cg_type* t) { return t && t->kind == TK_QUALIFIED ? t->quals : 0; }

uint32_t function_quals(const cg_type* t) {
  const cg_type* f = type_strip(const_cast<cg_type*>(t));
  uint32_t q = type_quals(t);
  return f && f->kind == TK_FUNCTION ? q | type_quals(f->sub) : q;
}

cg_type* type_qualify(cg_type* t, uint32_t flags) {
  if (!flags || (type_quals(t) & flags) == flags) return t;
  cg_type* q = new_type(TK_QUALIFIED);
  q->sub = type_strip(t);
  q->quals = type_quals(t) | flags;
  q->align = q->sub ? q->sub->align : 1;
  return q;
}

cg_type* type_unqualify(cg_type* t, uint32_t flags) {
  uint32_t rest = type_quals(t) & ~flags;
  cg_type* bare = type_strip(t);
  return rest ? type_qualify(bare, rest) : bare;
}

cg_type* type_array(cg_type* element, uint32_t count) {
  cg_type* a = new_type(TK_ARRAY);
  a->sub = type_strip(element);
  a->count = count;
  a->align = a->sub ? a->sub->align : 1;
  return type_qualify(a, type_quals(element));
}

static cg_type* make_pointer(cg_type* target) {
  cg_type* p = new_type(TK_POINTER);
  p->sub = target;
  bool to_function = type_strip(target) && type_strip(target)->kind == TK_FUNCTION;
  p->ptr_class = to_function ? (uint8_t)sym_code_width : sym_pointer_analysis_done ? 1 : 3;
  p->ptr_size = to_function ? (uint8_t)sym_code_width : 2;   // a code address: 3 bytes above 64 KiB
  p->flags = TF_FPTR_KNOWN | (to_function ? (uint32_t)TF_IS_FPTR : 0u);
  return p;
}

cg_type* type_derive(int kind, cg_type* t) {
  switch (kind) {
    case TK_POINTER: return make_pointer(t);
    case TK_FUNCTION: {
      cg_type* f = new_type(TK_FUNCTION);
      f->sub = t;
      return f;
    }
    case TK_ARRAY: return type_array(t, 0);
    case TK_QUALIFIED: {
      cg_type* q = new_type(TK_QUALIFIED);
      q->sub = t;
      q->align = t ? t->align : 1;
      return q;
    }
    default: msg_report(MSG_BAD_DERIVED); return t;
  }
}

static cg_type* type_copy_chain(cg_type* t) {
  if (!t || t->kind == TK_BASE || t->kind == TK_STRUCT || t->kind == TK_ENUM) return t;
  cg_type* c = new_type(t->kind);
  *c = *t;
  if (t->params) c->params = vec_copy(t->params);
  c->sub = type_copy_chain(t->sub);
  return c;
}

cg_type* type_target(cg_type* t) {
  cg_type* u = type_strip(t);
  if (u && (u->kind == TK_POINTER || u->kind == TK_FUNCTION || u->kind == TK_ARRAY)) return u->sub;
  msg_report(MSG_BAD_TYPESUB);
  return base.v;
}

bool type_is_function_pointer(cg_type* t) {
  cg_type* u = type_strip(t);
  if (!u || u->kind != TK_POINTER) return false;
  if (!(u->flags & TF_FPTR_KNOWN)) {
    cg_type* target = type_strip(u->sub);
    u->flags |= TF_FPTR_KNOWN | (target && target->kind == TK_FUNCTION ? (uint32_t)TF_IS_FPTR : 0u);
  }
  return u->flags & TF_IS_FPTR;
}

// ---- type strings ------------------------------------------------------------------

static bool is_base_name(const char* s) {
  return s[0] == '_' || islower((unsigned char)s[0]) || (isupper((unsigned char)s[0]) && isdigit((unsigned char)s[1]));
}

static cg_type* parse_base_name(const char* text, const char* whole) {
  bool is_new = !sym_find(text);
  if (is_new && islower((unsigned char)text[0])) {
    // Lower-case names are the base types only; anything else is a bad string.
    msg_report(MSG_UNKNOWN_TYPE_STRING, whole);
    return base.v;
  }
  // A new structure tag belongs to the module, whatever block names it
  // first: it is linked at the outer depth, behind the symbols of open
  // blocks, so that closing a block still finds all of them in front.
  bool is_tag = is_new && text[0] == 'S' && isdigit((unsigned char)text[1]);
  cg_symbol* s = is_tag ? sym_new_unlinked(text) : sym_find_or_make(text);
  if (is_tag) {
    s->kind = 'D';
    s->depth = 0;
    sym_link(s);
    cg_type* t = new_type(TK_STRUCT);
    t->st = xnew<cg_struct>();
    *t->st = cg_struct{};
    t->st->members = vec_new();
    t->tag = s;
    s->type = t;
  }
  return s->type ? s->type : base.v;
}

static cg_type* parse_rest(const char* text, const char* whole) {
  if (*text && is_base_name(text)) return parse_base_name(text, whole);
  if (*text == '*') return make_pointer(parse_rest(text + 1, whole));
  if (*text == '(') return type_derive(TK_FUNCTION, parse_rest(text + 1, whole));
  if (isupper((unsigned char)*text)) {
    uint32_t flags = 0;
    while (isupper((unsigned char)*text) && !isdigit((unsigned char)text[1])) flags |= qualifier_flag(*text++);
    return type_qualify(parse_rest(text, whole), flags);
  }
  msg_report(MSG_UNKNOWN_TYPE_STRING, whole);
  return base.v;
}

cg_type* type_parse(const char* text) { return parse_rest(text, text); }

// ---- sizes and layout ------------------------------------------------------------------

static uint32_t saturated_product(uint32_t a, uint32_t b) {
  uint64_t p = (uint64_t)a * b;
  return p > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)p;
}

// Qualified records are looked through: callers ask the size of an object's type.
uint32_t type_size(cg_type* t) {
  t = type_strip(t);
  if (!t) return 0;
  switch (t->kind) {
    case TK_POINTER: return t->ptr_size;
    case TK_BASE: return t->size;
    case TK_ENUM: return t->size;
    case TK_ARRAY: return saturated_product(type_size(t->sub), t->count);
    case TK_STRUCT:
      struct_layout(t);
      return t->st->size;
    case TK_FUNCTION: return type_size(t->sub);
    default: return 0;
  }
}

cg_type* type_by_size(uint32_t size, arith_kind arith) {
  for (const base_row& row : base_rows)
    if (row.size == size && row.arith == arith) {
      cg_symbol* s = sym_find(row.name);
      if (s && (s->flags & SF_BASE_TYPE)) return s->type;
    }
  msg_print("No type match: size %d, arith %d", (int)size, (int)arith);
  return base.v;
}

uint32_t type_smallest_int_size(int64_t value, bool is_signed) {
  uint32_t best = 0;
  for (const base_row& row : base_rows) {
    if (row.arith != (is_signed ? AK_SIGNED : AK_UNSIGNED) || row.size == 0) continue;
    int64_t top = is_signed ? ((int64_t)1 << (8 * row.size - 1)) - 1 : ((int64_t)1 << (8 * row.size)) - 1;
    if (value <= top && (!best || row.size < best)) best = row.size;
  }
  return best ? best : 4;
}

arith_kind type_arith(cg_type* t) {
  t = type_strip(t);
  if (!t) return AK_VOID;
  if (t->kind == TK_BASE) return t->arith;
  if (t->kind == TK_ENUM) return t->arith;
  if (t->kind == TK_POINTER) return AK_UNSIGNED;
  return AK_VOID;
}

static uint32_t member_align(cg_symbol* m, uint32_t packing) {
  uint32_t a = m->type ? m->type->align : 1;
  if (packing == 0) return 1;
  return a < packing ? a : packing;
}

// A bit-field lies within one byte: a field wider than 8 bits is error 741
// (and is laid out as 8 bits, so the layout goes on for further messages).
// An unnamed one holds nothing (C's padding): its bits are skipped, whole
// bytes included. The member names come in a record after the layout, so a
// structure with such a field is laid out again with its names; until then
// the field counts as 8 bits and gives no message (settle_wide_fields).
static bool names_settled = false;      // lay out what still has no names as named
static cg_type* laying_out = nullptr;   // the structure struct_layout works on

enum wide_kind { FIELD_FITS, FIELD_PADDING, FIELD_AWAITING, FIELD_TOO_LARGE };

static wide_kind wide_field(const cg_symbol* m) {
  if (!(m->flags & SF_BITFIELD) || m->bit_width <= 8) return FIELD_FITS;
  if (m->c_name && strcmp(m->c_name, ".") == 0) return FIELD_PADDING;
  bool is_named = m->c_name && m->name && strcmp(m->c_name, m->name) != 0;   // until then its own "tag$index"
  if (!is_named && !names_settled) return FIELD_AWAITING;
  return FIELD_TOO_LARGE;
}

static void await_names() {
  if (!awaiting_names) awaiting_names = vec_new();
  if (laying_out && vec_find(awaiting_names, laying_out) < 0) vec_push(awaiting_names, laying_out);
}

static void layout_union(cg_struct* st) {
  uint32_t size = 0;
  for (uint32_t i = 0; i < vec_size(st->members); i++) {
    cg_symbol* m = static_cast<cg_symbol*>(vec_get(st->members, i));
    m->member_offset = 0;
    m->bit_offset = 0;
    uint32_t s = (m->flags & SF_BITFIELD) ? 1 : type_size(m->type);
    switch (wide_field(m)) {
      case FIELD_PADDING: s = (m->bit_width + 7u) / 8u; break;
      case FIELD_AWAITING: await_names(); break;
      case FIELD_TOO_LARGE:
        msg_report(MSG_BITFIELD_TOO_LARGE, (int)m->bit_width);
        m->bit_width = 8;
        break;
      default: break;
    }
    if (s > size) size = s;
  }
  st->size = size;
}

// A bit-field member of w bits at the offset and bit reached; both move past it.
static void place_bits(cg_symbol* m, uint32_t w, uint32_t* offset, uint32_t* bits) {
  m->member_offset = *offset;
  m->bit_offset = (uint8_t)*bits;
  *bits += w;
  *offset += *bits / 8;
  *bits %= 8;
}

static void layout_structure(cg_struct* st) {
  uint32_t offset = 0, bits = 0;
  for (uint32_t i = 0; i < vec_size(st->members); i++) {
    cg_symbol* m = static_cast<cg_symbol*>(vec_get(st->members, i));
    uint32_t align = member_align(m, st->packing);
    offset = (offset + align - 1) / align * align;
    if (m->flags & SF_BITFIELD) {
      uint32_t w = m->bit_width;
      switch (wide_field(m)) {
        case FIELD_PADDING:   // skipped bits, never read or written
          place_bits(m, w, &offset, &bits);
          continue;
        case FIELD_AWAITING:
          await_names();
          w = 8;
          break;
        case FIELD_TOO_LARGE:
          msg_report(MSG_BITFIELD_TOO_LARGE, (int)w);
          w = m->bit_width = 8;
          break;
        default: break;
      }
      if ((bits && (w > 8 - bits || w == 0)) || bits == 8) {
        offset++;
        bits = 0;
      }
      place_bits(m, w, &offset, &bits);
      continue;
    }
    if (bits) {
      offset++;
      bits = 0;
    }
    m->member_offset = offset;
    offset = offset + type_size(m->type);
  }
  st->size = offset + (bits ? 1 : 0);
}

// Structures laid out before their member names were read are laid out
// again: t's once its names are in (t null: every one left, as named).
void settle_wide_fields(cg_type* t) {
  for (uint32_t i = awaiting_names ? vec_size(awaiting_names) : 0; i-- > 0;) {
    cg_type* w = static_cast<cg_type*>(vec_get(awaiting_names, i));
    if (t && w != t) continue;
    vec_remove_at(awaiting_names, i);
    names_settled = t == nullptr;
    w->st->is_laid_out = false;
    struct_layout(w);
    names_settled = false;
  }
}

void struct_layout(cg_type* t) {
  t = type_strip(t);
  if (!t || t->kind != TK_STRUCT || t->st->is_laid_out) return;
  t->st->is_laid_out = true;   // set first: a structure that holds itself ends here
  cg_type* outer = laying_out;   // a member's structure is laid out inside
  laying_out = t;
  if (t->st->is_union)
    layout_union(t->st);
  else
    layout_structure(t->st);
  laying_out = outer;
}

// ---- equality ------------------------------------------------------------------

static bool params_equal(cg_type* a, cg_type* b) {
  uint32_t na = vec_size(a->params), nb = vec_size(b->params);
  if (na != nb) return false;
  for (uint32_t i = 0; i < na; i++)
    if (!type_equal(static_cast<cg_type*>(vec_get(a->params, i)), static_cast<cg_type*>(vec_get(b->params, i))))
      return false;
  return true;
}

static bool structs_equal(cg_type* a, cg_type* b) {
  if (a->st->is_union != b->st->is_union || type_size(a) != type_size(b)) return false;
  if (vec_size(a->st->members) != vec_size(b->st->members)) return false;
  if ((a->flags & TF_COMPARING) || (b->flags & TF_COMPARING)) return true;
  a->flags |= TF_COMPARING;
  b->flags |= TF_COMPARING;
  bool same = true;
  for (uint32_t i = 0; same && i < vec_size(a->st->members); i++) {
    cg_symbol* x = static_cast<cg_symbol*>(vec_get(a->st->members, i));
    cg_symbol* y = static_cast<cg_symbol*>(vec_get(b->st->members, i));
    same = x->bit_width == y->bit_width && x->bit_offset == y->bit_offset &&
           (x->flags & SF_BITFIELD) == (y->flags & SF_BITFIELD) && type_equal(x->type, y->type);
  }
  a->flags &= ~TF_COMPARING;
  b->flags &= ~TF_COMPARING;
  return same;
}

static bool enums_equal(cg_type* a, cg_type* b) {
  if (a->size != b->size || a->arith != b->arith) return false;
  if (vec_size(a->en->values) != vec_size(b->en->values)) return false;
  for (uint32_t i = 0; i < vec_size(a->en->values); i++)
    if (vec_get(a->en->values, i) != vec_get(b->en->values, i)) return false;
  return true;
}

bool type_equal(cg_type* a, cg_type* b) {
  if (a == b) return true;
  if (!a || !b || a->kind != b->kind) return false;
  switch (a->kind) {
    case TK_POINTER: return type_equal(a->sub, b->sub);
    case TK_FUNCTION: return params_equal(a, b) && type_equal(a->sub, b->sub);
    case TK_ARRAY: return (!a->count || !b->count || a->count == b->count) && type_equal(a->sub, b->sub);
    case TK_QUALIFIED: return a->quals == b->quals && type_equal(a->sub, b->sub);
    case TK_BASE: return strcmp(a->name, b->name) == 0 && a->size == b->size;
    case TK_STRUCT: return structs_equal(a, b);
    case TK_ENUM: return enums_equal(a, b);
    default: return false;
  }
}

// ---- text form ------------------------------------------------------------------

static void put(char* out, uint32_t size, const char* text) {
  size_t n = strlen(out);
  if (n + 1 < size) snprintf(out + n, size - n, "%s", text);
}

static void base_text(char* out, uint32_t size, cg_type* t) {
  if (t->arith == AK_UNSIGNED) put(out, size, "unsigned ");
  const char* n = t->name[0] == 'u' ? t->name + 1 : t->name;
  const char* word = strcmp(n, "v") == 0 ? "void" : strcmp(n, "c") == 0 || strcmp(n, "nx") == 0 ? "char"
                   : strcmp(n, "l") == 0 ? "long" : strcmp(n, "s") == 0 ? "short"
                   : strcmp(t->name, "f") == 0 ? "float" : strcmp(t->name, "d") == 0 ? "double"
                   : strcmp(n, "b") == 0 ? "bit " : "int ";
  put(out, size, word);
}

void type_text(char* out, uint32_t size, cg_type* t) {
  if (size) out[0] = 0;
  for (; t; t = t->sub) {
    char buf[64];
    switch (t->kind) {
      case TK_POINTER: put(out, size, "PTR "); continue;
      case TK_FUNCTION: put(out, size, "FTN("); continue;
      case TK_ARRAY:
        snprintf(buf, sizeof buf, "[%lu]", (unsigned long)t->count);
        put(out, size, buf);
        continue;
      case TK_QUALIFIED:
        for (uint32_t bit = 1; bit; bit <<= 1) {
          if (!(t->quals & bit)) continue;
          const char* w = bit == Q_CONST ? "const " : bit == Q_VOLATILE ? "volatile " : bit == Q_FAR ? "far "
                        : bit == Q_NEAR ? "near " : bit == Q_INTERRUPT ? "interrupt " : nullptr;
          if (!w) snprintf(buf, sizeof buf, "Q_0%lo ", (unsigned long)bit);
          put(out, size, w ? w : buf);
        }
        continue;
      case TK_BASE: base_text(out, size, t); return;
      case TK_STRUCT:
        put(out, size, t->st->is_union ? "union " : "struct ");
        put(out, size, t->tag ? t->tag->c_name : "");
        return;
      case TK_ENUM:
        put(out, size, "enum ");
        put(out, size, t->tag ? t->tag->c_name : "");
        return;
      default: put(out, size, "(NOTYPE)"); return;
    }
  }
  if (!out[0]) put(out, size, "(NOTYPE)");
}
