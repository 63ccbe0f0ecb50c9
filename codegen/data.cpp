// Data of the program: string literals ([a records) and the sharing of their
// tails, static initialisers ([i records) with their layout, and the four
// data classes into which global variables are sorted after reading.
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "os.h"
#include "xalloc.h"

// ---- string literals ------------------------------------------------------------------

// [a label bytes... ]
void read_string_literal(input_source* src) {
  const char* t = next_token(src);
  if (!t) {
    msg_report(MSG_BAD_CODE);
    return;
  }
  string_literal* lit = xnew<string_literal>();
  *lit = string_literal{};
  lit->label = (int32_t)strtol(t, nullptr, 10) + rd.string_base;
  if (lit->label > rd.max_string) rd.max_string = lit->label;
  uint32_t capacity = 256;
  lit->bytes = static_cast<unsigned char*>(xalloc(capacity));
  while ((t = next_token(src)) && strcmp(t, "]") != 0) {
    if (lit->length == capacity) {
      capacity *= 2;
      lit->bytes = static_cast<unsigned char*>(xrealloc(lit->bytes, capacity));
    }
    lit->bytes[lit->length++] = (unsigned char)strtoul(t, nullptr, 10);
  }
  if (!t) msg_report(MSG_BAD_CODE);
  lit->sym = sym_string_label(lit->label);
  lit->sym->type = type_qualify(type_array(base.uc, lit->length), Q_CONST);
  vec_push(rd.literals, lit);
}

// Bytes compared from the last backwards; a literal that ends another sorts
// after it; equal texts by label.
static int compare_tails(const void* a, const void* b) {
  const string_literal* x = *static_cast<string_literal* const*>(a);
  const string_literal* y = *static_cast<string_literal* const*>(b);
  uint32_t i = x->length, j = y->length;
  while (i > 0 && j > 0) {
    unsigned char cx = x->bytes[--i], cy = y->bytes[--j];
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  if (i != j) return i > j ? -1 : 1;
  return x->label < y->label ? -1 : x->label > y->label;
}

static bool is_tail_of(const string_literal* s, const string_literal* head) {
  return s->length <= head->length && memcmp(s->bytes, head->bytes + head->length - s->length, s->length) == 0;
}

void share_string_tails() {
  uint32_t n = vec_size(rd.literals);
  if (n == 0) return;
  string_literal** all = xnew_array<string_literal*>(n);
  for (uint32_t i = 0; i < n; i++) all[i] = static_cast<string_literal*>(vec_get(rd.literals, i));
  os_qsort(all, n, sizeof *all, compare_tails);
  vec_clear(rd.literals);
  string_literal* head = nullptr;
  for (uint32_t i = 0; i < n; i++) {
    string_literal* s = all[i];
    if (head && s->length > 0 && is_tail_of(s, head)) {
      s->holder = head;
      s->offset = head->length - s->length;
      vec_push(rd.shared_literals, s);
    } else {
      head = s;
      vec_push(rd.literals, s);
    }
  }
  free(all);
}

// ---- initialisers ------------------------------------------------------------------

static bool is_open(const node* n) { return n && n->op == OP_LABEL && n->left && n->left->op == OP_LIST_END; }
static bool is_close(const node* n) { return n && n->op == OP_LIST_END; }
static bool is_zero(const node* n) { return n && ((n->op == OP_CONST && n->value == 0) || (n->op == OP_FCONST && n->fvalue == 0)); }

namespace {
struct layout_state {
  vec* items;          // the items as read
  uint32_t pos;        // next item
  vec* out;            // laid-out data (init_datum*)
};

node* item_at(const layout_state& st) { return st.pos < vec_size(st.items) ? static_cast<node*>(vec_get(st.items, st.pos)) : nullptr; }

void push_datum(layout_state& st, uint32_t offset, uint32_t size, node* value) {
  init_datum* d = xnew<init_datum>();
  *d = init_datum{};
  d->offset = offset;
  d->size = size;
  d->value = value;
  vec_push(st.out, d);
}

void skip_to_close(layout_state& st) {
  for (int depth = 1; item_at(st) && depth > 0; st.pos++) {
    if (is_open(item_at(st))) depth++;
    if (is_close(item_at(st))) depth--;
  }
}

uint32_t layout_value(layout_state& st, cg_type* t, uint32_t offset);

uint32_t layout_array(layout_state& st, cg_type* t, uint32_t offset) {
  uint32_t esize = type_size(t->sub), count = 0;
  if (!is_open(item_at(st))) return layout_value(st, t->sub, offset);
  st.pos++;
  while (item_at(st) && !is_close(item_at(st))) {
    layout_value(st, t->sub, offset + count * esize);
    count++;
  }
  if (item_at(st)) st.pos++;
  return count * esize;
}

// Consecutive bit-fields of one storage unit are written as one value.
void layout_bitfield(layout_state& st, cg_symbol* m, uint32_t offset) {
  node* v = item_at(st);
  st.pos++;
  uint32_t mask = m->bit_width >= 32 ? 0xFFFFFFFFu : (1u << m->bit_width) - 1;
  uint32_t bits = (v && v->op == OP_CONST ? (uint32_t)v->value & mask : 0) << m->bit_offset;
  uint32_t at = offset + m->member_offset;
  uint32_t size = (m->bit_offset + m->bit_width + 7u) / 8u;
  if (size == 0) size = 1;
  // A field that starts inside the unit before it (a wide field's last
  // byte) joins that unit.
  init_datum* last = vec_size(st.out) ? static_cast<init_datum*>(vec_top(st.out)) : nullptr;
  if (last && last->is_bit_unit && at >= last->offset && at < last->offset + last->size) {
    uint32_t shift = 8 * (at - last->offset);
    last->bits |= shift < 32 ? bits << shift : 0;
    if (at + size > last->offset + last->size) last->size = at + size - last->offset;
    return;
  }
  push_datum(st, at, size, nullptr);
  init_datum* d = static_cast<init_datum*>(vec_top(st.out));
  d->is_bit_unit = true;
  d->bits = bits;
}

uint32_t layout_struct(layout_state& st, cg_type* t, uint32_t offset) {
  if (!is_open(item_at(st))) return layout_value(st, base.v, offset);
  st.pos++;
  vec* members = t->st->members;
  uint32_t i = 0;
  for (; item_at(st) && !is_close(item_at(st)); i++) {
    if (i >= vec_size(members) || (t->st->is_union && i >= 1)) {
      msg_report(MSG_TOO_MANY_INIT);
      skip_to_close(st);
      return type_size(t);
    }
    cg_symbol* m = static_cast<cg_symbol*>(vec_get(members, i));
    if (m->flags & SF_BITFIELD)
      layout_bitfield(st, m, offset);
    else
      layout_value(st, m->type, offset + m->member_offset);
  }
  if (item_at(st)) st.pos++;
  return type_size(t);
}

uint32_t layout_value(layout_state& st, cg_type* type, uint32_t offset) {
  cg_type* t = type_strip(type);
  if (!item_at(st)) return 0;
  if (t && t->kind == TK_ARRAY) return layout_array(st, t, offset);
  if (t && t->kind == TK_STRUCT) return layout_struct(st, t, offset);
  if (is_open(item_at(st))) {   // braces around a scalar
    st.pos++;
    uint32_t size = layout_value(st, type, offset);
    skip_to_close(st);
    return size;
  }
  uint32_t size = type_size(type);
  push_datum(st, offset, size, item_at(st));
  static_cast<init_datum*>(vec_get(st.out, vec_size(st.out) - 1))->type = type;
  st.pos++;
  return size;
}
}  // namespace

static void push_zeros(vec* out, uint32_t offset, uint32_t size) {
  init_datum* d = xnew<init_datum>();
  *d = init_datum{};
  d->offset = offset;
  d->size = size;
  d->is_padding = true;
  vec_push(out, d);
}

// The data are written one after another: a gap between two items (the
// rest of a partly initialised array or string, a union's bytes beyond a
// narrower first member) becomes zero bytes, so every later item, and every
// object after this one in the data block, stays where RAM has it; so do
// the bytes after the last item up to the end of the last element.
static vec* fill_gaps(vec* laid, uint32_t end) {
  vec* out = vec_new();
  uint32_t at = 0;
  for (uint32_t i = 0; i < vec_size(laid); i++) {
    init_datum* d = static_cast<init_datum*>(vec_get(laid, i));
    if (d->offset > at) push_zeros(out, at, d->offset - at);
    vec_push(out, d);
    if (d->offset + d->size > at) at = d->offset + d->size;
  }
  if (end > at) push_zeros(out, at, end - at);
  vec_free(laid);
  return out;
}

static vec* layout_initialiser(cg_symbol* s, vec* items, uint32_t* size) {
  layout_state st{items, 0, vec_new()};
  uint32_t used = 0, start = 0;
  cg_type* t = type_strip(s->type);
  while (item_at(st)) {
    uint32_t size = layout_value(st, s->type, start);
    start += size;
    if (t && t->kind == TK_ARRAY && start > used) used = start;   // counts elements of an open array
    if (item_at(st) && is_close(item_at(st))) st.pos++;
  }
  for (uint32_t i = 0; i < vec_size(st.out); i++) {   // the end of the last item written
    const init_datum* d = static_cast<init_datum*>(vec_get(st.out, i));
    if (d->offset + d->size > used) used = d->offset + d->size;
  }
  *size = used;
  return fill_gaps(st.out, used);
}

// An array of unknown size takes its count from the initialiser.
static void complete_array(cg_symbol* s, uint32_t size) {
  cg_type* t = type_strip(s->type);
  if (!t || t->kind != TK_ARRAY || t->count) return;
  uint32_t esize = type_size(t->sub);
  if (esize == 0) {
    msg_report(MSG_ZERO_ELEMENT);
    return;
  }
  s->type = type_qualify(type_array(t->sub, (size + esize - 1) / esize), type_quals(s->type));
}

static void pad_to_size(cg_symbol* s, uint32_t used) {
  uint32_t declared = type_size(s->type);
  if (used > declared && declared) {
    msg_report(MSG_TOO_MANY_INIT);
    return;
  }
  if (used < declared) {
    init_datum* d = xnew<init_datum>();
    *d = init_datum{};
    d->offset = used;
    d->size = declared - used;
    d->is_padding = true;
    vec_push(s->init_layout, d);
  }
  s->init_size = declared;
}

// Items holding a sizeof are kept as read too: a sizeof over pointers folds
// to the sizes the front end assumed until the pointer analysis has sized
// them, and is folded again then (relayout_initialisers): the variable,
// the item's index among its items and the copy as read.
namespace {
struct sized_item {
  cg_symbol* sym;
  uint32_t index;
  node* raw;
};
vec* sized_items = nullptr;   // sized_item*
vec* pending_raw = nullptr;   // the items of the record being read: node* as read, or null

bool holds_sizeof(const node* n, int depth) {
  if (!n || depth > 200) return false;
  if (n->op == OP_SIZEOF) return true;
  return holds_sizeof(n->left, depth + 1) || holds_sizeof(n->right, depth + 1);
}

void keep_sized_items(cg_symbol* s) {
  for (uint32_t i = 0; pending_raw && i < vec_size(pending_raw); i++) {
    node* raw = static_cast<node*>(vec_get(pending_raw, i));
    if (!raw) continue;
    sized_item* k = xnew<sized_item>();
    *k = sized_item{s, i, raw};
    if (!sized_items) sized_items = vec_new();
    vec_push(sized_items, k);
  }
  if (pending_raw) vec_clear(pending_raw);
}

void drop_pending_raw() {
  for (uint32_t i = 0; pending_raw && i < vec_size(pending_raw); i++) tree_free(static_cast<node*>(vec_get(pending_raw, i)));
  if (pending_raw) vec_clear(pending_raw);
}
}  // namespace

static vec* items_reading = nullptr;   // read_items' list until it returns (a fatal message may end it)
static void drop_items(vec* items);

void forget_sized_initialisers() {
  drop_items(items_reading);
  items_reading = nullptr;
  drop_pending_raw();
  for (uint32_t i = 0; sized_items && i < vec_size(sized_items); i++) {
    sized_item* k = static_cast<sized_item*>(vec_get(sized_items, i));
    tree_free(k->raw);
    free(k);
  }
  if (sized_items) vec_clear(sized_items);
}

// The items of a [i record, up to its "]"; leading sequence nodes are statements.
static vec* read_items(input_source* src) {
  vec* items = items_reading = vec_new();
  if (!pending_raw) pending_raw = vec_new();
  drop_pending_raw();
  for (const char* t; (t = peek_token(src)) && strcmp(t, "]") != 0;) {
    node* e = read_expression(src);
    if (!e) break;
    node* raw = holds_sizeof(e, 0) ? tree_copy(e) : nullptr;
    e = fold_tree(e);
    if (vec_size(items) == 0 && e->op == OP_SEQ) {
      tree_free(raw);
      if (rd.body) vec_push(rd.body->as_read, e);
      else tree_free(e);
      continue;
    }
    vec_push(pending_raw, raw);
    vec_push(items, e);
  }
  expect_close(src);
  items_reading = nullptr;
  return items;
}

static void drop_layout(vec* layout) {
  for (uint32_t i = 0; i < vec_size(layout); i++) free(vec_get(layout, i));
  vec_free(layout);
}

static void drop_items(vec* items) {
  for (uint32_t i = 0; i < vec_size(items); i++) tree_free(static_cast<node*>(vec_get(items, i)));
  vec_free(items);
}

// [i name items... ]
void read_initialiser(input_source* src) {
  const char* t = next_token(src);
  if (!t) {
    msg_report(MSG_BAD_CODE);
    return;
  }
  cg_symbol* s = sym_find_or_make(t);
  s->flags &= ~(SF_NO_STORAGE | SF_INCOMPLETE);
  vec* items = read_items(src);
  uint32_t quals = type_quals(s->type);
  if (quals & Q_PERSISTENT) msg_report(MSG_PERSISTENT_INIT, sym_user_name(s));
  bool is_candidate = !(quals & Q_CONST);
  for (uint32_t i = 0; is_candidate && i < vec_size(items); i++) {
    node* n = static_cast<node*>(vec_get(items, i));
    is_candidate = is_open(n) || is_close(n) || is_zero(n);
  }
  // All zero: the variable counts as uninitialised, unless the start-up
  // code leaves RAM uncleared (-R); an open array still takes its count.
  if ((is_candidate && !opt.is_r_flag) || vec_size(items) == 0) {
    uint32_t used = 0;
    vec* layout = vec_size(items) ? layout_initialiser(s, items, &used) : nullptr;
    if (layout) complete_array(s, used);
    for (uint32_t i = 0; i < vec_size(layout); i++) free(vec_get(layout, i));
    if (layout) vec_free(layout);
    drop_items(items);
    return;
  }
  uint32_t used = 0;
  drop_items(s->init_items);   // a second initialiser of the symbol replaces the first
  drop_layout(s->init_layout);
  s->init_items = items;
  keep_sized_items(s);
  s->init_layout = layout_initialiser(s, items, &used);
  complete_array(s, used);
  pad_to_size(s, used);
}

// Once the pointer analysis has sized every pointer class, initialisers are
// laid out again: a pointer element or member initialised with an address
// takes its class's size (it was laid out with the declared class's).
void relayout_initialisers() {
  for (uint32_t i = 0; sized_items && i < vec_size(sized_items); i++) {
    sized_item* k = static_cast<sized_item*>(vec_get(sized_items, i));
    vec* items = k->sym->init_items;
    if (!items || k->index >= vec_size(items)) continue;
    tree_free(static_cast<node*>(vec_get(items, k->index)));
    vec_set(items, fold_tree(tree_copy(k->raw)), k->index);
  }
  vec* all = sym_all();
  for (uint32_t i = 0; i < vec_size(all); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(all, i));
    if (!s->init_layout || !s->init_items) continue;
    for (uint32_t j = 0; j < vec_size(s->init_layout); j++) free(vec_get(s->init_layout, j));
    vec_free(s->init_layout);
    uint32_t used = 0;
    s->init_layout = layout_initialiser(s, s->init_items, &used);
    pad_to_size(s, used);
  }
}

// ---- data classes ------------------------------------------------------------------

static int compare_data(const void* a, const void* b) {
  cg_symbol* x = *static_cast<cg_symbol* const*>(a);
  cg_symbol* y = *static_cast<cg_symbol* const*>(b);
  uint32_t ax = x->type ? type_strip(x->type)->align : 1, ay = y->type ? type_strip(y->type)->align : 1;
  if (ax != ay) return ax > ay ? -1 : 1;
  uint32_t sx = type_size(x->type), sy = type_size(y->type);
  if (sx != sy) return sx > sy ? -1 : 1;
  int c = strcmp(x->asm_name, y->asm_name);
  if (c) return c;
  return x->number > y->number ? -1 : x->number < y->number;
}

static data_class class_of(cg_symbol* s) {
  if (type_quals(s->type) & Q_CONST) return DC_CONST;
  if (s->init_layout) return DC_INIT;
  if ((s->flags & SF_ABSOLUTE) || (type_quals(s->type) & Q_PERSISTENT)) return DC_PERSISTENT;
  return DC_BSS;
}

// Variables still without storage are defined outside the program's
// intermediate code (in assembly): they get no place in a data class.
void sort_data_classes() {
  for (vec* v : rd.classes) vec_clear(v);
  for (uint32_t& size : rd.class_sizes) size = 0;
  for (uint32_t i = 0; i < vec_size(rd.variables); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(rd.variables, i));
    bool is_extern_only = s->flags & SF_NO_STORAGE;
    data_class c = class_of(s);
    if (c == DC_CONST && !s->init_layout && !is_extern_only && !(s->flags & SF_ABSOLUTE)) {
      int32_t line = s->line;
      msg_set_position(s->file, &line, nullptr, nullptr);
      msg_report(MSG_CONST_NOT_INIT, sym_user_name(s));
      msg_set_position(rd.file, &rd.line, nullptr, nullptr);
    }
    if (is_extern_only) continue;
    vec_push(rd.classes[c], s);
    rd.class_sizes[c] += type_size(s->type);
  }
  for (vec* v : rd.classes) vec_sort(v, compare_data);
}

// Initialised variables whose initial values can never be seen lose their
// initialisers and join the uninitialised class, which keeps its order.
void drop_initialisers(vec* variables) {
  for (uint32_t i = 0; i < vec_size(variables); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(variables, i));
    int32_t k = vec_find(rd.classes[DC_INIT], s);
    if (k < 0) continue;
    vec_remove_at(rd.classes[DC_INIT], (uint32_t)k);
    rd.class_sizes[DC_INIT] -= type_size(s->type);
    for (uint32_t j = 0; j < vec_size(s->init_items); j++) tree_free(static_cast<node*>(vec_get(s->init_items, j)));
    if (s->init_items) vec_free(s->init_items);
    s->init_items = nullptr;
    for (uint32_t j = 0; j < vec_size(s->init_layout); j++) free(vec_get(s->init_layout, j));
    if (s->init_layout) vec_free(s->init_layout);
    s->init_layout = nullptr;
    s->init_size = 0;
    vec_push(rd.classes[DC_BSS], s);
    rd.class_sizes[DC_BSS] += type_size(s->type);
  }
  vec_sort(rd.classes[DC_BSS], compare_data);
}
