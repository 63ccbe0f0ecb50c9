// Trees kept packed: a function's statements as read are needed once more
// for each lowering of the whole-program analysis, but every function's
// trees would otherwise stay as nodes from reading to the second lowering,
// beside every first lowering. Packed, a node is its operator, a word saying
// which fields differ from a fresh node's, and those fields (owned texts
// copied; numbers in as few bytes as they need, pointers and lines as the
// difference from the last of their kind), followed by its operands and
// children: about a dozen bytes instead of a node record. Unpacking makes the
// same trees again.
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "xalloc.h"

// The pointers of a node are packed as the difference from the last pointer
// of their kind, and its line as the difference from the last line: most are
// near (one file, one type, symbols made one after another).
enum pointer_kind { PK_TYPE, PK_FILE, PK_FUNC, PK_POINTS_TO, PK_SYM, PK_EXTRA, PK_COUNT };

struct pack_state {
  intptr_t last[PK_COUNT] = {};
  int32_t last_line = 0;
};

struct packed_trees {
  unsigned char* bytes = nullptr;   // the packed trees, one after another
  size_t length = 0;                // bytes in use
  size_t room = 0;                  // bytes allocated
  uint32_t count = 0;               // trees packed
  pack_state state;                 // while packing
};

namespace {
// The fields a packed node may carry, one bit each in its field word.
enum : uint32_t {
  PF_GOAL = 1u << 0, PF_MARKS = 1u << 1, PF_CALL_WORD = 1u << 2, PF_VALUE = 1u << 3, PF_LINE = 1u << 4,
  PF_INDIRECTION = 1u << 5, PF_NEED = 1u << 6, PF_HEIGHT = 1u << 7, PF_SWITCH = 1u << 8, PF_PINNED = 1u << 9,
  PF_TYPE = 1u << 10, PF_FILE = 1u << 11, PF_SOURCE_TEXT = 1u << 12, PF_FUNC = 1u << 13, PF_POINTS_TO = 1u << 14,
  PF_SYM = 1u << 15, PF_FVALUE = 1u << 16, PF_TEXT = 1u << 17, PF_MEMBER = 1u << 18, PF_EXTRA = 1u << 19,
  PF_OPERANDS = 1u << 20, PF_PAIRED = 1u << 21,
};

void reserve(packed_trees* p, size_t n) {
  if (p->length + n <= p->room) return;
  p->room = (p->length + n) * 2 + 64;
  p->bytes = static_cast<unsigned char*>(xrealloc(p->bytes, p->room));
}

void put(packed_trees* p, const void* data, size_t n) {
  reserve(p, n);
  memcpy(p->bytes + p->length, data, n);
  p->length += n;
}

template <typename T> void put_field(packed_trees* p, const T& v) { put(p, &v, sizeof v); }

// Numbers in 7-bit groups, low first, the top bit set on all but the last;
// signed ones zigzagged first (small magnitudes of either sign stay short).
void put_number(packed_trees* p, uint64_t v) {
  reserve(p, 10);
  unsigned char* at = p->bytes + p->length;
  while (v >= 0x80) {
    *at++ = (unsigned char)(v | 0x80);
    v >>= 7;
  }
  *at++ = (unsigned char)v;
  p->length = (size_t)(at - p->bytes);
}

uint64_t zigzag(int64_t v) { return ((uint64_t)v << 1) ^ (uint64_t)(v >> 63); }
int64_t unzigzag(uint64_t v) { return (int64_t)(v >> 1) ^ -(int64_t)(v & 1); }

void put_signed(packed_trees* p, int64_t v) { put_number(p, zigzag(v)); }

void put_pointer(packed_trees* p, pointer_kind k, const void* v) {
  intptr_t x = reinterpret_cast<intptr_t>(v);
  put_signed(p, (int64_t)((uint64_t)x - (uint64_t)p->state.last[k]));   // wraps, never overflows
  p->state.last[k] = x;
}

void put_text(packed_trees* p, const char* s) {
  uint32_t n = (uint32_t)strlen(s);
  put_number(p, n);
  put(p, s, n);
}

// The two arms of a ":" node that name each other (as the tree builder
// links them); packed as a mark on the ":" node.
bool has_linked_arms(const node* n) {
  return n->op == OP_COLON && n->left && n->right && n->left->pair == n->right && n->right->pair == n->left;
}

// Whether the tree holds only what packing keeps: no labels, sets or links
// between its nodes other than the arms of a ":" (the trees as read have none).
bool is_packable(const node* n, const node* sibling, int depth) {
  if (!n) return true;
  if (depth > 10000 || n->chain || n->sets != node_no_sets || (n->pair && n->pair != sibling) || !(n->marks & NM_LIVE))
    return false;
  for (uint32_t i = 0; i < vec_size(n->operands); i++)
    if (!is_packable(static_cast<const node*>(vec_get(n->operands, i)), nullptr, depth + 1)) return false;
  bool linked = has_linked_arms(n);
  return (op_is_leaf(n->op) || is_packable(n->left, linked ? n->right : nullptr, depth + 1)) &&
         (!op_is_binary(n->op) || is_packable(n->right, linked ? n->left : nullptr, depth + 1));
}

uint32_t field_word(const node* n) {
  static const node fresh{};
  uint32_t w = 0;
  if (n->goal != fresh.goal) w |= PF_GOAL;
  if (n->marks != fresh.marks) w |= PF_MARKS;
  if (n->call_word != fresh.call_word) w |= PF_CALL_WORD;
  if (n->value != fresh.value) w |= PF_VALUE;
  if (n->line != fresh.line) w |= PF_LINE;
  if (n->indirection != fresh.indirection) w |= PF_INDIRECTION;
  if (n->need_number != fresh.need_number) w |= PF_NEED;
  if (n->height != fresh.height) w |= PF_HEIGHT;
  if (n->switch_value != fresh.switch_value) w |= PF_SWITCH;
  if (n->pinned != fresh.pinned) w |= PF_PINNED;
  if (n->type) w |= PF_TYPE;
  if (n->file) w |= PF_FILE;
  if (n->source_text) w |= PF_SOURCE_TEXT;
  if (n->func) w |= PF_FUNC;
  if (n->points_to) w |= PF_POINTS_TO;
  if (n->sym) w |= PF_SYM;
  if (memcmp(&n->fvalue, &fresh.fvalue, sizeof n->fvalue) != 0) w |= PF_FVALUE;
  if (n->text) w |= PF_TEXT;
  if (n->member) w |= PF_MEMBER;
  if (n->extra) w |= PF_EXTRA;
  if (n->operands) w |= PF_OPERANDS;
  if (has_linked_arms(n)) w |= PF_PAIRED;
  return w;
}

// A node: its operator plus one (0 for none), its field word, its fields.
void put_tree(packed_trees* p, const node* n) {
  if (!n) {
    put_number(p, 0);
    return;
  }
  uint32_t w = field_word(n);
  put_number(p, (uint64_t)(uint32_t)n->op + 1);
  put_number(p, w);
  if (w & PF_GOAL) put_signed(p, n->goal);
  if (w & PF_MARKS) put_number(p, n->marks);
  if (w & PF_CALL_WORD) put_number(p, n->call_word);
  if (w & PF_VALUE) put_signed(p, n->value);
  if (w & PF_LINE) {
    put_signed(p, (int64_t)n->line - p->state.last_line);
    p->state.last_line = n->line;
  }
  if (w & PF_INDIRECTION) put_signed(p, n->indirection);
  if (w & PF_NEED) put_number(p, n->need_number);
  if (w & PF_HEIGHT) put_number(p, n->height);
  if (w & PF_SWITCH) put_signed(p, n->switch_value);
  if (w & PF_PINNED) put_field(p, n->pinned);
  if (w & PF_TYPE) put_pointer(p, PK_TYPE, n->type);
  if (w & PF_FILE) put_pointer(p, PK_FILE, n->file);
  if (w & PF_SOURCE_TEXT) put_text(p, n->source_text);
  if (w & PF_FUNC) put_pointer(p, PK_FUNC, n->func);
  if (w & PF_POINTS_TO) put_pointer(p, PK_POINTS_TO, n->points_to);
  if (w & PF_SYM) put_pointer(p, PK_SYM, n->sym);
  if (w & PF_FVALUE) put_field(p, n->fvalue);
  if (w & PF_TEXT) put_text(p, n->text);
  if (w & PF_MEMBER) put_field(p, *n->member);
  if (w & PF_EXTRA) put_pointer(p, PK_EXTRA, reinterpret_cast<const void*>(n->extra));
  if (w & PF_OPERANDS) {
    put_number(p, vec_size(n->operands));
    for (uint32_t i = 0; i < vec_size(n->operands); i++) put_tree(p, static_cast<const node*>(vec_get(n->operands, i)));
  }
  if (!op_is_leaf(n->op)) put_tree(p, n->left);
  if (op_is_binary(n->op)) put_tree(p, n->right);
}

struct reader_at {
  const unsigned char* at;
  pack_state state;
};

template <typename T> void get_field(reader_at* r, T* v) {
  memcpy(v, r->at, sizeof *v);
  r->at += sizeof *v;
}

uint64_t get_number(reader_at* r) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    unsigned char b = *r->at++;
    v |= (uint64_t)(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
}

int64_t get_signed(reader_at* r) { return unzigzag(get_number(r)); }

template <typename T> void get_pointer(reader_at* r, pointer_kind k, T* v) {
  intptr_t x = (intptr_t)((uint64_t)r->state.last[k] + (uint64_t)get_signed(r));
  r->state.last[k] = x;
  *v = reinterpret_cast<T>(x);
}

char* get_text(reader_at* r) {
  uint32_t n = (uint32_t)get_number(r);
  char* s = xstrndup(reinterpret_cast<const char*>(r->at), n);
  r->at += n;
  return s;
}

node* get_tree(reader_at* r) {
  uint64_t op_plus = get_number(r);
  if (!op_plus) return nullptr;
  int32_t op = (int32_t)(uint32_t)(op_plus - 1);
  uint32_t w = (uint32_t)get_number(r);
  node* n;
  {
    tree_change_scope keep;
    n = node_new(op);
  }
  n->marks = 0;
  n->file = nullptr;
  n->line = 0;
  if (w & PF_GOAL) n->goal = (int32_t)get_signed(r);
  if (w & PF_MARKS) n->marks = (uint32_t)get_number(r);
  if (w & PF_CALL_WORD) n->call_word = (uint32_t)get_number(r);
  if (w & PF_VALUE) n->value = (int32_t)get_signed(r);
  if (w & PF_LINE) {
    n->line = (int32_t)(r->state.last_line + get_signed(r));
    r->state.last_line = n->line;
  }
  if (w & PF_INDIRECTION) n->indirection = (int32_t)get_signed(r);
  if (w & PF_NEED) n->need_number = (uint16_t)get_number(r);
  if (w & PF_HEIGHT) n->height = (uint16_t)get_number(r);
  if (w & PF_SWITCH) n->switch_value = (int16_t)get_signed(r);
  if (w & PF_PINNED) get_field(r, &n->pinned);
  if (w & PF_TYPE) get_pointer(r, PK_TYPE, &n->type);
  if (w & PF_FILE) get_pointer(r, PK_FILE, &n->file);
  if (w & PF_SOURCE_TEXT) n->source_text = get_text(r);
  if (w & PF_FUNC) get_pointer(r, PK_FUNC, &n->func);
  if (w & PF_POINTS_TO) get_pointer(r, PK_POINTS_TO, &n->points_to);
  if (w & PF_SYM) get_pointer(r, PK_SYM, &n->sym);
  if (w & PF_FVALUE) get_field(r, &n->fvalue);
  if (w & PF_TEXT) n->text = get_text(r);
  if (w & PF_MEMBER) {
    n->member = xnew<bit_member>();
    get_field(r, n->member);
  }
  if (w & PF_EXTRA) {
    const void* e = nullptr;
    get_pointer(r, PK_EXTRA, &e);
    n->extra = reinterpret_cast<intptr_t>(e);
  }
  if (w & PF_OPERANDS) {
    uint32_t count = (uint32_t)get_number(r);
    n->operands = vec_new();
    for (uint32_t i = 0; i < count; i++) vec_push(n->operands, get_tree(r));
  }
  if (!op_is_leaf(op)) n->left = get_tree(r);
  if (op_is_binary(op)) n->right = get_tree(r);
  if ((w & PF_PAIRED) && n->left && n->right) n->left->pair = n->right, n->right->pair = n->left;
  return n;
}
}  // namespace

packed_trees* trees_pack(const vec* trees) {
  for (uint32_t i = 0; i < vec_size(trees); i++)
    if (!is_packable(static_cast<const node*>(vec_get(trees, i)), nullptr, 0)) return nullptr;
  packed_trees* p = xnew<packed_trees>();
  *p = packed_trees{};
  for (uint32_t i = 0; i < vec_size(trees); i++) put_tree(p, static_cast<const node*>(vec_get(trees, i)));
  p->count = vec_size(trees);
  p->room = p->length ? p->length : 1;   // kept for long: no room to spare
  p->bytes = static_cast<unsigned char*>(xrealloc(p->bytes, p->room));
  return p;
}

// The trees made again, pushed onto v (an empty vector's array is taken at
// the size they need).
static void unpack_onto(const packed_trees* p, vec* v) {
  if (v->capacity == 0 && p->count) v->initial = p->count;
  reader_at r{p->bytes, pack_state{}};
  for (uint32_t i = 0; i < p->count; i++) vec_push(v, get_tree(&r));
}

vec* trees_unpack(const packed_trees* p) {
  vec* v = vec_new();
  unpack_onto(p, v);
  return v;
}

void trees_pack_free(packed_trees* p) {
  if (!p) return;
  free(p->bytes);
  free(p);
}

// ---- a function's trees as read -------------------------------------------------------------------

static void free_tree_list(vec* v) {
  for (uint32_t i = 0; i < vec_size(v); i++) tree_free(static_cast<node*>(vec_get(v, i)));
  vec_free(v);
}

// Packed once read, and again after the first lowering (which marks them);
// a run that dumps them or lists printf features keeps the nodes. A tree
// that cannot be packed keeps them too (a packed form older than the nodes
// is dropped).
void func_pack_as_read(cg_func* f) {
  if (opt.is_dump || opt.is_feature_run || !f->as_read) return;
  packed_trees* p = trees_pack(f->as_read);
  trees_pack_free(f->as_read_packed);
  f->as_read_packed = p;
  if (!p) return;
  free_tree_list(f->as_read);
  f->as_read = nullptr;
}

void func_unpack_as_read(cg_func* f) {
  if (!f->as_read && f->as_read_packed) f->as_read = trees_unpack(f->as_read_packed);
}

// The nodes made by func_unpack_as_read go again; the packed form stays.
void func_drop_unpacked(cg_func* f) {
  if (!f->as_read_packed || !f->as_read) return;
  free_tree_list(f->as_read);
  f->as_read = nullptr;
}

// After the second lowering nothing reads the trees as read: their packed
// form goes (nodes kept for the dump stay).
void func_forget_as_read(cg_func* f) {
  if (f->as_read) return;
  trees_pack_free(f->as_read_packed);
  f->as_read_packed = nullptr;
}

// ---- a function's lowered statements ----------------------------------------------------------------

// The nodes of the statements go, and the vector's array with them: every
// function keeps its vector while its statements are packed.
static void drop_stmt_nodes(cg_func* f) {
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) tree_free(static_cast<node*>(vec_get(f->stmts, i)));
  vec_clear(f->stmts);
  free(f->stmts->items);
  f->stmts->items = nullptr;
  f->stmts->capacity = 0;
}

// A link from an arm of a ":" to anything but the other arm of the same ":"
// is dropped (the walk compares the links, it never follows them).
static void cut_stale_links(node* n, const node* sibling, int depth) {
  if (!n || depth > 10000 || !(n->marks & NM_LIVE)) return;
  if (n->pair && n->pair != sibling) n->pair = nullptr;
  for (uint32_t i = 0; i < vec_size(n->operands); i++)
    cut_stale_links(static_cast<node*>(vec_get(n->operands, i)), nullptr, depth + 1);
  bool linked = has_linked_arms(n);
  if (!op_is_leaf(n->op)) cut_stale_links(n->left, linked ? n->right : nullptr, depth + 1);
  if (op_is_binary(n->op)) cut_stale_links(n->right, linked ? n->left : nullptr, depth + 1);
}

// Packed between the passes that read them (the whole-program analysis after
// each lowering, the code of each sizing round and of the listing): every
// function's statements as nodes at once were the run's largest part. A run
// with --dump keeps them as nodes (the dump reads them at the end), and so
// does a function whose trees carry what packing does not keep. While the
// statements are packed, f->stmts is empty; func_open_stmts makes the nodes
// again and func_close_stmts drops them (the packed form stays), and
// func_unpack_stmts makes them the function's own again (the packed form goes).
//
// The lowering takes the arms of a ":" apart (into statements of their own,
// or one arm in place of the whole) and leaves their links to each other
// behind, to a node elsewhere or one already freed. Nothing reads those
// links, but they kept the statements unpackable (the float routines of the
// run-time library stayed nodes for the whole run): they are cut first.
bool func_pack_stmts(cg_func* f) {
  if (opt.is_dump || opt.is_feature_run || !f->stmts) return false;
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) cut_stale_links(static_cast<node*>(vec_get(f->stmts, i)), nullptr, 0);
  packed_trees* p = trees_pack(f->stmts);
  if (!p) return false;
  trees_pack_free(f->stmts_packed);
  f->stmts_packed = p;
  drop_stmt_nodes(f);
  return true;
}

void func_open_stmts(cg_func* f) {
  if (!f->stmts_packed || vec_size(f->stmts)) return;
  unpack_onto(f->stmts_packed, f->stmts);
}

void func_close_stmts(cg_func* f) {
  if (f->stmts_packed) drop_stmt_nodes(f);
}

void func_unpack_stmts(cg_func* f) {
  func_open_stmts(f);
  trees_pack_free(f->stmts_packed);
  f->stmts_packed = nullptr;
}
