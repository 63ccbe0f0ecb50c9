// The node pool and the generic tree operations: copying, freeing, equality,
// the walkers every later pass rests on, a few shape tests, and the name map
// that gives every function and object a small number.
#include "coriant.h"

#include <cstdlib>
#include <cstring>

#include "hash.h"
#include "xalloc.h"

bool tree_changed = false;
const char* tree_file = nullptr;
int32_t tree_line = 0;

bitset* node_no_sets[NS_COUNT] = {};

namespace {
// Nodes are made in slabs: one allocation for many records, and no
// allocator header beside each of them.
constexpr uint32_t SLAB_NODES = 256;

node* free_nodes = nullptr;      // freed nodes, linked through their left field
uint32_t live_nodes = 0;
vec* slabs = nullptr;            // every slab made, for node_pool_release
uint32_t slab_used = SLAB_NODES; // records of the last slab handed out
bitset** free_set_arrays = nullptr;   // released arrays of six set pointers, linked through their first

// Pattern chains the matcher gives a node and each writing of a function's
// code drops again: kept for the next node rather than freed, up to a cap
// (a large function's chains all go back at once).
constexpr uint32_t CHAIN_POOL_MAX = 4096;
union pooled_chain {
  node_chain chain;
  pooled_chain* next_free;
};
pooled_chain* free_chains = nullptr;
uint32_t free_chain_count = 0;

node* fresh_node() {
  if (slab_used == SLAB_NODES) {
    if (!slabs) slabs = vec_new();
    vec_push(slabs, xalloc(SLAB_NODES * sizeof(node)));
    slab_used = 0;
  }
  node* slab = static_cast<node*>(vec_get(slabs, vec_size(slabs) - 1));
  return &slab[slab_used++];
}

void release_sets(node* n) {
  if (n->sets == node_no_sets) return;
  for (int i = 0; i < NS_COUNT; i++) bs_free(n->sets[i]);
  n->sets[0] = reinterpret_cast<bitset*>(free_set_arrays);
  free_set_arrays = n->sets;
  n->sets = node_no_sets;
}
}  // namespace

void tree_note_change() { tree_changed = true; }

node* node_new(int op) {
  node* n = free_nodes;
  if (n) free_nodes = n->left;
  else n = fresh_node();
  *n = node{};
  n->op = op;
  n->marks = NM_LIVE;
  n->file = tree_file;
  n->line = tree_line;
  live_nodes++;
  tree_note_change();
  return n;
}

void node_free(node* n) {
  if (!n || !(n->marks & NM_LIVE)) return;
  free(n->text);
  n->text = nullptr;
  free(n->source_text);
  n->source_text = nullptr;
  if (n->operands) {
    for (uint32_t i = 0; i < vec_size(n->operands); i++) tree_free(static_cast<node*>(vec_get(n->operands, i)));
    vec_free(n->operands);
    n->operands = nullptr;
  }
  node_drop_chain(n);
  free(n->member);
  n->member = nullptr;
  release_sets(n);
  n->marks &= ~NM_LIVE;
  n->left = free_nodes;
  free_nodes = n;
  live_nodes--;
  tree_note_change();
}

node_chain* node_chain_of(node* n) {
  if (n->chain) return n->chain;
  pooled_chain* c = free_chains;
  if (c) {
    free_chains = c->next_free;
    free_chain_count--;
  } else {
    c = xnew<pooled_chain>();
  }
  c->chain = node_chain{};
  n->chain = &c->chain;
  return n->chain;
}

void node_drop_chain(node* n) {
  if (!n->chain) return;
  pooled_chain* c = reinterpret_cast<pooled_chain*>(n->chain);
  n->chain = nullptr;
  if (free_chain_count >= CHAIN_POOL_MAX) {
    free(c);
    return;
  }
  c->next_free = free_chains;
  free_chains = c;
  free_chain_count++;
}

bitset* node_set(node* n, int which) {
  if (n->sets == node_no_sets) {
    bitset** sets = free_set_arrays;
    if (sets) free_set_arrays = reinterpret_cast<bitset**>(sets[0]);
    else sets = static_cast<bitset**>(xalloc(NS_COUNT * sizeof(bitset*)));
    for (int i = 0; i < NS_COUNT; i++) sets[i] = nullptr;
    n->sets = sets;
  }
  if (!n->sets[which]) n->sets[which] = bs_new();
  return n->sets[which];
}

// The walk of tree_free: the right child by recursion, the left by the loop.
void tree_release_labels(node* n) {
  while (n && (n->marks & NM_LIVE)) {
    release_sets(n);
    node_drop_chain(n);
    for (uint32_t i = 0; i < vec_size(n->operands); i++) tree_release_labels(static_cast<node*>(vec_get(n->operands, i)));
    if (op_is_binary(n->op)) tree_release_labels(n->right);
    n = op_is_leaf(n->op) ? nullptr : n->left;
  }
}

void tree_free(node* n) {
  while (n && (n->marks & NM_LIVE)) {
    node* left = op_is_leaf(n->op) ? nullptr : n->left;
    if (op_is_binary(n->op)) tree_free(n->right);
    node_free(n);
    n = left;
  }
}

node* const_node(int32_t v) {
  node* n = node_new(OP_CONST);
  n->value = v;
  n->type = base.l;
  return n;
}

node* type_node(cg_type* t) {
  tree_change_scope keep;
  node* n = node_new(OP_TYPE);
  n->type = t;
  return n;
}

node* node_copy(const node* n) {
  node* c = node_new(n->op);
  c->marks = n->marks | NM_LIVE;
  c->type = n->type;
  c->call_word = n->call_word;
  c->height = n->height;
  c->value = n->value;
  c->file = n->file;
  c->line = n->line;
  c->points_to = n->points_to;
  c->indirection = n->indirection;
  c->left = n->left;
  c->right = n->right;
  c->sym = n->sym;
  c->fvalue = n->fvalue;
  c->pair = n->pair;
  c->extra = n->extra;
  c->switch_value = n->switch_value;
  if (n->member) {
    c->member = xnew<bit_member>();
    *c->member = *n->member;
  }
  if (n->source_text) c->source_text = xstrdup(n->source_text);
  if (n->text) c->text = xstrdup(n->text);
  return c;
}

// A sequence whose two parts were worked on: when the second part put
// statements in front (later), they run after the first part, so the first
// part goes in front too, then they, and the sequence becomes its second part
// (which keeps the sequence's source text for messages). Frees later.
node* sequence_in_front(node* seq, vec* list, vec* later) {
  if (vec_size(later) == 0 || !seq->left || !seq->right) {
    vec_free(later);
    return seq;
  }
  vec_push(list, seq->left);
  for (uint32_t i = 0; i < vec_size(later); i++) vec_push(list, vec_get(later, i));
  vec_free(later);
  node* rest = seq->right;
  seq->left = seq->right = nullptr;
  if (!rest->source_text) rest->source_text = seq->source_text, seq->source_text = nullptr;
  node_free(seq);
  return rest;
}

node* tree_copy(const node* n) {
  if (!n) return nullptr;
  node* c = node_copy(n);
  if (n->operands) {
    c->operands = vec_new();
    for (uint32_t i = 0; i < vec_size(n->operands); i++)
      vec_push(c->operands, tree_copy(static_cast<node*>(vec_get(n->operands, i))));
  }
  c->left = op_is_leaf(n->op) ? nullptr : tree_copy(n->left);
  c->right = op_is_binary(n->op) ? tree_copy(n->right) : nullptr;
  return c;
}

void node_pool_release() {
  for (uint32_t k = 0; slabs && k < vec_size(slabs); k++) {
    node* slab = static_cast<node*>(vec_get(slabs, k));
    uint32_t made = k + 1 == vec_size(slabs) ? slab_used : SLAB_NODES;
    for (uint32_t i = 0; i < made; i++) {
      node* n = &slab[i];
      release_sets(n);
      if (!(n->marks & NM_LIVE)) continue;
      free(n->text);
      free(n->source_text);
      node_drop_chain(n);
      free(n->member);
    }
    free(slab);
  }
  if (slabs) vec_clear(slabs);
  slab_used = SLAB_NODES;
  while (free_set_arrays) {
    bitset** next = reinterpret_cast<bitset**>(free_set_arrays[0]);
    free(free_set_arrays);
    free_set_arrays = next;
  }
  while (free_chains) {
    pooled_chain* next = free_chains->next_free;
    free(free_chains);
    free_chains = next;
  }
  free_chain_count = 0;
  free_nodes = nullptr;
  live_nodes = 0;
}

// Gives back the slabs none of whose nodes is live, once a phase that made
// many nodes has packed them again (the largest function's trees would keep
// their slabs for the run), and links the free nodes of the slabs that stay
// anew. A free node holds nothing of its own (node_free let go of it all).
void node_pool_trim() {
  uint32_t n_slabs = vec_size(slabs), kept = 0;
  if (n_slabs == 0) return;
  uint32_t last_used = slab_used;
  free_nodes = nullptr;
  for (uint32_t k = 0; k < n_slabs; k++) {
    node* slab = static_cast<node*>(vec_get(slabs, k));
    uint32_t made = k + 1 == n_slabs ? last_used : SLAB_NODES;
    bool is_live = false;
    for (uint32_t i = 0; i < made && !is_live; i++) is_live = (slab[i].marks & NM_LIVE) != 0;
    if (!is_live) {
      free(slab);
      if (k + 1 == n_slabs) slab_used = SLAB_NODES;   // the next node starts a slab
      continue;
    }
    vec_set(slabs, slab, kept++);
    for (uint32_t i = 0; i < made; i++)
      if (!(slab[i].marks & NM_LIVE)) {
        slab[i].left = free_nodes;
        free_nodes = &slab[i];
      }
  }
  while (vec_size(slabs) > kept) vec_pop(slabs);
}

uint32_t node_pool_live() { return live_nodes; }
uint32_t node_pool_slabs() { return vec_size(slabs); }
uint32_t node_chain_pool_free() { return free_chain_count; }

uint16_t tree_height(const node* n) {
  if (!n) return 0;
  uint16_t l = op_is_leaf(n->op) ? 0 : tree_height(n->left);
  uint16_t r = op_is_binary(n->op) ? tree_height(n->right) : 0;
  return (uint16_t)(1 + (l > r ? l : r));
}

// ---- equality ------------------------------------------------------------------

static bool same_absolute(const cg_symbol* a, const cg_symbol* b) {
  return (a->flags & SF_ABSOLUTE) && (b->flags & SF_ABSOLUTE) && a->kind == b->kind && a->abs_addr == b->abs_addr;
}

static bool leaves_equal(const node* a, const node* b) {
  switch (a->op) {
    case OP_LIST_END:
    case OP_ASM: return true;
    case OP_TYPE: return type_equal(a->type, b->type);
    case OP_ID: return a->sym == b->sym || (a->sym && b->sym && same_absolute(a->sym, b->sym));
    case OP_CONST: return a->value == b->value;
    default: return false;
  }
}

bool tree_equal(const node* a, const node* b) {
  while (a && b) {
    if (a->op != b->op) return false;
    uint32_t na = vec_size(a->operands);
    if (na != vec_size(b->operands)) return false;
    for (uint32_t i = 0; i < na; i++)
      if (!tree_equal(static_cast<node*>(vec_get(a->operands, i)), static_cast<node*>(vec_get(b->operands, i))))
        return false;
    if (op_is_leaf(a->op)) return leaves_equal(a, b);
    if (a->op == OP_BITFIELD &&
        (!a->member || !b->member || a->member->offset != b->member->offset || a->member->width != b->member->width))
      return false;
    if (op_is_binary(a->op) && !tree_equal(a->right, b->right)) return false;
    a = a->left;
    b = b->left;
  }
  return a == b;
}

// ---- walkers ------------------------------------------------------------------

static unsigned left_first_twin(unsigned order) {
  switch (order) {
    case WALK_RNL: return WALK_LNR;
    case WALK_RLN: return WALK_LRN;
    case WALK_NRL: return WALK_NLR;
    default: return order;
  }
}

static void walk_right_side(unsigned order, void* context, node* tree, walk_fn fn, bool is_conditional,
                            bool is_control) {
  uint32_t flags = op_flags(tree->op);
  for (uint32_t i = 0; tree->operands && i < vec_size(tree->operands); i++) {
    node* e = static_cast<node*>(vec_get(tree->operands, i));
    vec_set(tree->operands, tree_walk(order, context, e, fn, is_conditional, is_control, true), i);
  }
  if (!op_is_binary(tree->op) || !tree->right) return;
  bool cond = is_conditional || (flags & (OPF_LEFT_FIRST | OPF_OTHER_TYPE)) == (OPF_LEFT_FIRST | OPF_OTHER_TYPE);
  tree->right = tree_walk(order, context, tree->right, fn, cond, is_control, true);
}

// A sequence's own parts are visited in the order they run (its left part
// first); everything below them is walked in the caller's order again. The
// twin order once went on below a sequence, so a right-first visitor that
// stops at a store saw `*p = 7` under `f(*p = 7) ; x = 1` destination first
// and never reached the stored value.
node* tree_walk(unsigned order, void* context, node* tree, walk_fn fn, bool is_conditional, bool is_control,
                bool is_used) {
  if (!tree || order == 0) return tree;
  unsigned own = tree->op == OP_SEQ ? left_first_twin(order) : order;
  for (unsigned steps = own; steps; steps >>= 3) {
    unsigned step = steps & 7;
    if (step & 4) {
      node* r = fn(context, tree, is_conditional, is_control, is_used);
      if (!r) return tree;
      tree = r;
    }
    if ((step & 1) && !op_is_leaf(tree->op) && tree->left) {
      bool control = is_control || (op_flags(tree->op) & OPF_CONTROL);
      tree->left = tree_walk(order, context, tree->left, fn, is_conditional, control, tree->op != OP_SEQ);
    }
    if (step & 2) walk_right_side(order, context, tree, fn, is_conditional, is_control);
  }
  return tree;
}

node* tree_find(node* tree, void* context, bool (*predicate)(void* context, node* n)) {
  while (tree) {
    if (predicate(context, tree)) return tree;
    for (uint32_t i = 0; tree->operands && i < vec_size(tree->operands); i++) {
      node* hit = tree_find(static_cast<node*>(vec_get(tree->operands, i)), context, predicate);
      if (hit) return hit;
    }
    if (op_is_binary(tree->op)) {
      node* hit = tree_find(tree->right, context, predicate);
      if (hit) return hit;
    }
    tree = op_is_leaf(tree->op) ? nullptr : tree->left;
  }
  return nullptr;
}

// ---- shape tests ------------------------------------------------------------------

// An array named (g, a row g[i] of a 2-D array) stands for its address: it
// is not read.
bool tree_names_array(const node* n) {
  const cg_type* t = n ? type_strip(n->type) : nullptr;
  return t && t->kind == TK_ARRAY;
}

static bool has_effect(void*, node* n) {
  if (op_flags(n->op) & OPF_EFFECT) return true;
  return (n->op == OP_ID || n->op == OP_DEREF) && (type_quals(n->type) & Q_VOLATILE) && !tree_names_array(n);
}

// The place an operand of & names is not read (&g[0][1] of a volatile array
// reads nothing): its name, and the member or element it selects, are no
// effect; what computes its address (an index, a pointer read) is evaluated.
static bool place_has_effect(const node* n) {
  for (int guard = 0; n && guard < 10000; guard++) {
    if (op_flags(n->op) & OPF_EFFECT) return true;
    if (n->op == OP_ID) return false;
    if (n->op == OP_DEREF) return tree_has_side_effects(n->left);
    if (n->op != OP_MEMBER) return tree_has_side_effects(n);
    n = n->left;   // the right names the member
  }
  return n != nullptr;
}

static bool effect_outside_places(const node* n) {
  if (!n) return false;
  if (n->op == OP_ADDR) return place_has_effect(n->left);
  if (has_effect(nullptr, const_cast<node*>(n))) return true;
  for (uint32_t i = 0; n->operands && i < vec_size(n->operands); i++)
    if (effect_outside_places(static_cast<const node*>(vec_get(n->operands, i)))) return true;
  if (op_is_leaf(n->op)) return false;
  return effect_outside_places(n->left) || (op_is_binary(n->op) && effect_outside_places(n->right));
}

bool tree_has_side_effects(const node* tree) { return effect_outside_places(tree); }

static bool names_symbol(void* s, node* n) { return n->op == OP_ID && n->sym == s; }

bool tree_uses_symbol(const node* tree, const cg_symbol* s) {
  return tree_find(const_cast<node*>(tree), const_cast<cg_symbol*>(s), names_symbol);
}

static bool is_constant_address(const node* n) {
  if (!n) return false;
  if (op_flags(n->op) & OPF_CONST_LEAF) return true;
  if (n->op == OP_ADDR && n->left && n->left->op == OP_ID && n->left->sym)
    return n->left->sym->storage > SC_REGISTER && !(type_quals(n->left->sym->type) & Q_NEAR);
  if (n->op == OP_ADD && n->right)
    return (op_flags(n->right->op) & OPF_CONST_LEAF) && is_constant_address(n->left);
  return false;
}

bool tree_is_constant(const node* n) { return is_constant_address(n); }

uint32_t pointee_size(const node* n) {
  cg_type* t = type_strip(n ? n->type : nullptr);
  if (!t || t->kind != TK_POINTER) return 1;
  return type_size(t->sub);
}

bool tree_is_zero(const node* n) {
  if (n && n->op == OP_CONV) n = n->left;
  if (!n) return false;
  return (n->op == OP_CONST && n->value == 0) || (n->op == OP_FCONST && n->fvalue == 0.0);
}

// Collects up to 50 symbols of ID leaves; the count tells when there were more.
static void collect_ids(const node* n, const cg_symbol** out, int* count) {
  while (n && *count < 50) {
    if (n->op == OP_ID) out[(*count)++] = n->sym;
    for (uint32_t i = 0; n->operands && i < vec_size(n->operands); i++)
      collect_ids(static_cast<node*>(vec_get(n->operands, i)), out, count);
    if (op_is_binary(n->op)) collect_ids(n->right, out, count);
    n = op_is_leaf(n->op) ? nullptr : n->left;
  }
}

bool tree_operands_overlap(const node* n) {
  if (!n || !op_is_binary(n->op)) return false;
  const cg_symbol* left[50];
  const cg_symbol* right[50];
  int nl = 0, nr = 0;
  collect_ids(n->left, left, &nl);
  collect_ids(n->right, right, &nr);
  if (nl >= 50 || nr >= 50) return true;
  for (int i = 0; i < nl; i++)
    for (int j = 0; j < nr; j++)
      if (left[i] == right[j]) return true;
  return false;
}

// ---- the name map ------------------------------------------------------------------

namespace {
struct name_entry {
  uint32_t number;
  char* name;
  cg_symbol* sym;
};
hash_table* by_name = nullptr;     // 40 buckets, h = c + 2h over the bytes
hash_table* by_number = nullptr;   // 40 buckets keyed by the number

uint32_t name_key_hash(const void* key) {
  uint32_t h = 0;
  for (const unsigned char* p = (const unsigned char*)key; *p; p++) h = *p + 2 * h;
  return h;
}
int name_key_compare(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }
uint32_t number_key_hash(const void* key) { return (uint32_t)(uintptr_t)key; }

void make_tables() {
  if (by_name) return;
  by_name = hash_new(40, name_key_hash, name_key_compare);
  by_number = hash_new(40, number_key_hash, nullptr);
}
}  // namespace

uint32_t name_number(cg_symbol* s) {
  if (!s) return 0;
  if (s->kind == 'D' && s->def) s = s->def;
  if ((s->flags & SF_ABSOLUTE) && s->abs_addr == 0) return 0;
  make_tables();
  name_entry* e = static_cast<name_entry*>(hash_lookup(by_name, s->name));
  if (e) return e->number;
  e = xnew<name_entry>();
  e->number = s->number;
  e->name = xstrdup(s->name);
  e->sym = s;
  hash_insert(by_name, e->name, e);
  hash_insert(by_number, (const void*)(uintptr_t)e->number, e);
  return e->number;
}

cg_symbol* number_symbol(uint32_t n) {
  if (!by_number) return nullptr;
  name_entry* e = static_cast<name_entry*>(hash_lookup(by_number, (const void*)(uintptr_t)n));
  return e ? e->sym : nullptr;
}

void name_map_reset() {
  if (!by_name) return;
  hash_free(by_name);
  hash_free(by_number);
  by_name = by_number = nullptr;
}

// ---- operator lookup ------------------------------------------------------------------

int op_lookup(const char* spelling) {
  int lo = 0, hi = OP_INPUT_COUNT - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = strcmp(spelling, op_table[mid].spelling);
    if (c == 0) return mid;
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return -1;
}
