// Blocks, variable slots and local allocation. A function's lowered
// statements are cut into blocks (straight runs that end at a branch, a
// label or the end), the blocks are linked into a flow graph and blocks no
// path reaches are removed; every tracked variable gets a slot per block
// that says how the block uses it (read, written always or sometimes, dead
// on entry, a constant known at exit). Allocation candidates give one
// variable one register over a set of blocks. The block emission writes a
// function block by block, with the loads, stores and register moves that
// the allocation implies, through the writers that code selection plugs in.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "coriant.h"
#include "regs.h"
#include "xalloc.h"

// ---- records ------------------------------------------------------------------------------------

fn_blocks* blocks_of(cg_func* f) {
  if (!f->blocks) {
    fn_blocks* fb = xnew<fn_blocks>();
    *fb = fn_blocks{};
    fb->func = f;
    fb->candidates = vec_new();
    fb->variables = vec_new();
    fb->labels = vec_new();
    fb->blocks = vec_new();
    fb->pending = vec_new();
    fb->running = bs_new();
    f->blocks = fb;
  }
  return static_cast<fn_blocks*>(f->blocks);
}

cg_block* block_at(fn_blocks* fb, uint32_t i) { return static_cast<cg_block*>(vec_get(fb->blocks, i)); }
uint32_t block_count(fn_blocks* fb) { return vec_size(fb->blocks); }
static uint32_t n_vars(fn_blocks* fb) { return vec_size(fb->variables); }
static uint32_t number_at(vec* v, uint32_t i) { return (uint32_t)(uintptr_t)vec_get(v, i); }

static void free_stmt(block_stmt* s, bool with_tree) {
  if (with_tree) tree_free(s->tree);
  if (s->regs) bs_free(s->regs);
  free(s);
}

static void free_block(fn_blocks* fb, cg_block* b) {
  for (uint32_t i = 0; i < vec_size(b->stmts); i++) free_stmt(static_cast<block_stmt*>(vec_get(b->stmts, i)), false);
  vec_free(b->stmts);
  if (b->succ) vec_free(b->succ);
  if (b->pred) vec_free(b->pred);
  if (b->slots != fb->blank) free(b->slots);
  if (b->live) bs_free(b->live);
  free(b);
}

void blocks_free(cg_func* f) {
  fn_blocks* fb = static_cast<fn_blocks*>(f->blocks);
  if (!fb) return;
  for (uint32_t i = 0; i < block_count(fb); i++) free_block(fb, block_at(fb, i));
  for (uint32_t i = 0; i < vec_size(fb->candidates); i++) {
    alloc_candidate* c = static_cast<alloc_candidate*>(vec_get(fb->candidates, i));
    free(c->block_bits);
    if (c->usable) bs_free(c->usable);
    free(c);
  }
  for (vec* v : {fb->variables, fb->labels})
    for (uint32_t i = 0; i < vec_size(v); i++) free(vec_get(v, i));
  for (uint32_t i = 0; i < vec_size(fb->pending); i++) free_stmt(static_cast<block_stmt*>(vec_get(fb->pending, i)), false);
  for (vec* v : {fb->candidates, fb->variables, fb->labels, fb->blocks, fb->pending}) vec_free(v);
  bs_free(fb->running);
  free(fb->blank);
  free(fb);
  f->blocks = nullptr;
}

// ---- references ---------------------------------------------------------------------------------

static bool is_tracked(const cg_symbol* v) {
  cg_type* t = type_strip(v->type);
  if (!t || t->kind == TK_ARRAY || t->kind == TK_FUNCTION) return false;
  if ((v->reg_flags & RF_NO_TRACK) || (v->flags & (SF_ABSOLUTE | SF_KEEP_NAME))) return false;
  if (v->storage == SC_AUTO || v->storage == SC_PARAM) return true;
  return (v->storage == SC_EXTERN || v->storage == SC_STATIC) && vec_size(v->callers) == 1;
}

static var_slot* slot_of(fn_blocks* fb, cg_symbol* v) {
  if (v->slot_number > 0 && (uint32_t)v->slot_number <= n_vars(fb)) {
    var_slot* s = static_cast<var_slot*>(vec_get(fb->variables, (uint32_t)v->slot_number - 1));
    if (s->var == v) return s;
  }
  var_slot* s = xnew<var_slot>();
  *s = var_slot{};
  s->var = v;
  s->storage = v->storage;
  vec_push(fb->variables, s);
  v->slot_number = (int32_t)n_vars(fb);
  if (v->storage != SC_AUTO && v->storage != SC_PARAM) v->reg_flags |= RF_TRACKED_GLOBAL;
  return s;
}

static bool is_plain_store(const node* a) { return a && a->op == OP_ASSIGN; }

// Records one reference for the statement at fb->index.
void note_reference(fn_blocks* fb, cg_symbol* v, node* a, bool is_conditional) {
  if (!v || !is_tracked(v)) return;
  var_slot* s = slot_of(fb, v);
  int16_t k = fb->index;
  if (s->refs++ == 0) {
    s->first_ref = s->last_ref = k;
    s->flags_a = s->flags_b = 0;
    s->first_write = s->last_write = -1;
    if (is_plain_store(a) && !is_conditional) s->flags_a = SA_DEAD_ENTRY;
  }
  s->last_ref = k;
  if (!a) {
    s->flags_a |= SA_READ;
    return;
  }
  s->last_write = k;
  if (is_conditional) {
    if (!(s->flags_a & SA_COND_WRITTEN)) {
      s->flags_a = (uint8_t)((s->flags_a & ~SA_WRITTEN) | SA_COND_WRITTEN);
      s->first_write = k;
    }
  } else {
    if (!(s->flags_a & SA_WRITTEN)) {
      s->flags_a |= SA_WRITTEN;
      s->first_write = k;
    }
    cg_type* t = type_strip(v->type);
    if (is_plain_store(a) && a->left && a->left->op == OP_ID && a->right && a->right->op == OP_CONST &&
        !(t && t->kind == TK_STRUCT)) {
      s->flags_b |= SB_KNOWN_EXIT;
      s->exit_value = a->right->value;
      return;
    }
  }
  s->flags_b &= (uint8_t)~SB_KNOWN_EXIT;
  if (!is_plain_store(a)) {   // a compound store or a bit-field store reads its destination too
    s->flags_a |= SA_READ;
    s->refs++;
  }
}

static void walk_references(fn_blocks* fb, node* n, bool is_conditional);

// The walk visitor (right, node, left): every variable of a statement.
node* reference_visitor(void* context, node* n, bool is_conditional, bool, bool) {
  fn_blocks* fb = static_cast<fn_blocks*>(context);
  for (uint32_t i = 0; i < vec_size(n->operands); i++)   // a call's argument stores, made before it
    walk_references(fb, static_cast<node*>(vec_get(n->operands, i)), is_conditional);
  if (n->op == OP_ID) {
    note_reference(fb, n->sym, nullptr, is_conditional);
    return n;
  }
  if (n->op == OP_DEREF && n->left) {
    node* base = n->left->op == OP_ID ? n->left : op_is_binary(n->left->op) ? n->left->left : nullptr;
    if (base && base->op == OP_ID && base->sym) base->sym->reg_flags |= RF_DEREF;
    return n;
  }
  if ((op_flags(n->op) & OPF_EFFECT) && n->left) {
    node* d = n->left;
    if (d->op == OP_ID) {
      note_reference(fb, d->sym, n, is_conditional);
      return nullptr;   // the destination is not also a read
    }
    if (d->op == OP_BITFIELD && d->left && d->left->op == OP_ID) {
      note_reference(fb, d->left->sym, d->left, is_conditional);
      return nullptr;
    }
  }
  return n;
}

// A statement's references, right side, node, left side, at every depth.
// The visitor counts on the stored value being walked before its store
// (the store returns null, so its destination is not also read). The
// general walker turns to left-first order below a sequence and keeps that
// order for everything under it, so there a store's value was never walked:
// `f(*p = 7) ; x = 1`, which the known values leave of a comparison they
// decide, had no reference to p, and p held in a pair lost its store. Here a
// sequence's parts are walked in their order, each as a statement of its own.
static void walk_references(fn_blocks* fb, node* n, bool is_conditional) {
  if (!n) return;
  bool is_sequence = n->op == OP_SEQ;
  if (is_sequence && !op_is_leaf(n->op)) walk_references(fb, n->left, is_conditional);
  for (uint32_t i = 0; n->operands && i < vec_size(n->operands); i++)
    walk_references(fb, static_cast<node*>(vec_get(n->operands, i)), is_conditional);
  uint32_t flags = op_flags(n->op);
  bool right_conditional = is_conditional || (flags & (OPF_LEFT_FIRST | OPF_OTHER_TYPE)) == (OPF_LEFT_FIRST | OPF_OTHER_TYPE);
  if (!is_sequence && op_is_binary(n->op)) walk_references(fb, n->right, right_conditional);
  if (!reference_visitor(fb, n, is_conditional, false, true)) return;
  if (is_sequence) {
    if (op_is_binary(n->op)) walk_references(fb, n->right, right_conditional);
  } else if (!op_is_leaf(n->op)) {
    walk_references(fb, n->left, is_conditional);
  }
}

// ---- building -----------------------------------------------------------------------------------

void end_block(fn_blocks* fb) {
  cg_block* b = xnew<cg_block>();
  *b = cg_block{};
  b->owner = fb;
  b->stmts = vec_new();
  for (uint32_t i = 0; i < vec_size(fb->pending); i++) vec_push(b->stmts, vec_get(fb->pending, i));
  vec_clear(fb->pending);
  b->live = bs_copy(fb->running);
  bs_clear(fb->running);
  b->succ = vec_new();
  b->pred = vec_new();
  vec_push(fb->blocks, b);
}

static int by_label(const void* a, const void* b) {
  const label_entry* x = *static_cast<label_entry* const*>(a);
  const label_entry* y = *static_cast<label_entry* const*>(b);
  return x->label < y->label ? -1 : x->label > y->label;
}

static node* label_leaf(node* jump) {
  if (!jump) return nullptr;
  return jump->op == OP_CASE ? jump->right : jump->left;
}

static const block_stmt* first_stmt(cg_block* b) {
  return vec_size(b->stmts) ? static_cast<block_stmt*>(vec_get(b->stmts, 0)) : nullptr;
}

static bool begins_with_label(cg_block* b) {
  const block_stmt* s = first_stmt(b);
  return s && s->tree && s->tree->op == OP_LABEL && s->tree->left && s->tree->left->op == OP_CONST;
}

// The block the jump's label begins; a block holding only its label passes
// the jump on to the next labelled block that holds statements.
uint32_t label_block(fn_blocks* fb, node* jump) {
  node* leaf = label_leaf(jump);
  if (!leaf || leaf->op != OP_CONST) return 0;
  uint32_t lo = 0, hi = vec_size(fb->labels);
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (static_cast<label_entry*>(vec_get(fb->labels, mid))->label < leaf->value) lo = mid + 1;
    else hi = mid;
  }
  if (lo >= vec_size(fb->labels)) return 0;
  const label_entry* e = static_cast<label_entry*>(vec_get(fb->labels, lo));
  if (e->label != leaf->value) return 0;
  uint32_t b = e->block;
  if (vec_size(block_at(fb, b)->stmts) == 1) {
    for (uint32_t n = b + 1; n < block_count(fb) && begins_with_label(block_at(fb, n)); n++) {
      if (vec_size(block_at(fb, n)->stmts) > 1) {
        b = n;
        break;
      }
    }
  }
  if (begins_with_label(block_at(fb, b))) leaf->value = first_stmt(block_at(fb, b))->tree->left->value;
  return b;
}

static void remove_number(vec* v, uint32_t n) {
  int32_t k = vec_find(v, (void*)(uintptr_t)n);
  if (k >= 0) vec_remove_at(v, (uint32_t)k);
}

static void remove_block(fn_blocks* fb, uint32_t n) {
  cg_block* b = block_at(fb, n);
  for (uint32_t i = 0; i < vec_size(b->stmts); i++) free_stmt(static_cast<block_stmt*>(vec_get(b->stmts, i)), false);
  vec_clear(b->stmts);   // the trees stay with the function's statement list
  bs_clear(b->live);
  for (uint32_t i = 0; i < vec_size(b->succ); i++) remove_number(block_at(fb, number_at(b->succ, i))->pred, n);
  vec_clear(b->succ);
  vec_clear(b->pred);
  if (b->slots != fb->blank) free(b->slots);
  b->slots = fb->blank;
  b->is_removed = true;
}

// Predecessors from the successors; then blocks no path from the entry
// reaches go, loops among them too (a loop under a branch that folded to
// one side kept itself alive through its own back edge, and its code was
// written: a dead `else` full of loops doubled a function).
void link_blocks(fn_blocks* fb) {
  uint32_t n = block_count(fb);
  for (uint32_t i = 0; i < n; i++) vec_clear(block_at(fb, i)->pred);
  for (uint32_t i = 0; i < n; i++) {
    cg_block* b = block_at(fb, i);
    for (uint32_t k = 0; k < vec_size(b->succ); k++) {
      vec* pred = block_at(fb, number_at(b->succ, k))->pred;
      if (vec_find(pred, (void*)(uintptr_t)i) < 0) vec_push(pred, (void*)(uintptr_t)i);
    }
  }
  if (n == 0) return;
  bool* is_reached = static_cast<bool*>(xalloc(n * sizeof(bool)));
  for (uint32_t i = 0; i < n; i++) is_reached[i] = false;
  vec* work = vec_new();
  is_reached[0] = true;
  vec_push(work, (void*)(uintptr_t)0);
  while (vec_size(work)) {
    cg_block* b = block_at(fb, (uint32_t)(uintptr_t)vec_pop(work));
    for (uint32_t k = 0; k < vec_size(b->succ); k++) {
      uint32_t s = number_at(b->succ, k);
      if (s < n && !is_reached[s]) {
        is_reached[s] = true;
        vec_push(work, (void*)(uintptr_t)s);
      }
    }
  }
  for (uint32_t i = 1; i < n; i++)
    if (!is_reached[i] && !block_at(fb, i)->is_removed) remove_block(fb, i);
  vec_free(work);
  free(is_reached);
}

// ---- candidates ----------------------------------------------------------------------------------

alloc_candidate* new_candidate(fn_blocks* fb, uint16_t var_number) {
  alloc_candidate* c = xnew<alloc_candidate>();
  *c = alloc_candidate{};
  c->owner = fb;
  c->n_words = (block_count(fb) + 31) / 32;
  c->block_bits = static_cast<uint32_t*>(xalloc((c->n_words ? c->n_words : 1) * sizeof(uint32_t)));
  c->usable = bs_copy(reg_set(REG_ALLREG));
  c->var_number = var_number;
  c->var = var_number < n_vars(fb) ? static_cast<var_slot*>(vec_get(fb->variables, var_number))->var : nullptr;
  c->first_block = block_count(fb);
  vec_push(fb->candidates, c);
  return c;
}

bool candidate_has_block(const alloc_candidate* c, uint32_t b) {
  return b / 32 < c->n_words && (c->block_bits[b / 32] >> (b % 32)) & 1;
}

static var_slot* slot_in(alloc_candidate* c, uint32_t b) {
  cg_block* k = block_at(c->owner, b);
  return k->slots && k->slots != c->owner->blank ? &k->slots[c->var_number] : nullptr;
}

void candidate_add_block(alloc_candidate* c, uint32_t b) {
  if (candidate_has_block(c, b) || b / 32 >= c->n_words) return;
  c->block_bits[b / 32] |= 1u << (b % 32);
  c->n_blocks++;
  if (b < c->first_block) c->first_block = b;
  if (b > c->last_block) c->last_block = b;
  c->flags |= 0x01;
  if (var_slot* s = slot_in(c, b)) s->flags_b |= SB_IN_CANDIDATE;
}

void candidate_remove_block(alloc_candidate* c, uint32_t b) {
  if (!candidate_has_block(c, b)) return;
  c->block_bits[b / 32] &= ~(1u << (b % 32));
  if (var_slot* s = slot_in(c, b)) s->flags_b &= (uint8_t)~SB_IN_CANDIDATE;
  c->flags |= 0x01;
  if (--c->n_blocks == 0) {
    c->first_block = block_count(c->owner);
    c->last_block = 0;
    return;
  }
  if (b == c->first_block)
    while (!candidate_has_block(c, c->first_block)) c->first_block++;
  if (b == c->last_block)
    while (!candidate_has_block(c, c->last_block)) c->last_block--;
}

// The registers usable over the candidate's blocks; blocks in which none
// of the variable's class would remain leave the candidate.
void candidate_registers(alloc_candidate* c, const bitset* free_regs) {
  bitset* s = bs_intersect_new(free_regs, reg_set(REG_ALLREG));
  cg_symbol* v = c->var;
  bool in_reg = v && (v->reg_flags & RF_IN_REG) && v->reg;
  if (in_reg) bs_add(s, v->reg);
  int cls = v ? variable_register_class(v) : 0;
  for (uint32_t b = c->first_block; b <= c->last_block && b < block_count(c->owner); b++) {
    if (!candidate_has_block(c, b)) continue;
    bitset* t = bs_subtract_new(s, block_at(c->owner, b)->live);
    if (in_reg || (!bs_is_empty(t) && (bs_equal(t, s) || (cls && reg_pick(t, cls))))) bs_assign(s, t);
    else candidate_remove_block(c, b);
    bs_free(t);
  }
  if (!bs_equal(s, c->usable)) {
    bs_assign(c->usable, s);
    c->flags |= 0x01;
  }
  bs_free(s);
}

// ---- strip_assignment ----------------------------------------------------------------------------

// A variable a dropped part of a source named is read once less.
static void release_reads(const node* n, var_slot* slots, uint32_t n_slots) {
  if (!n) return;
  if (n->op == OP_ID) {
    cg_symbol* v = n->sym;
    if (v && v->slot_number > 0 && (uint32_t)v->slot_number <= n_slots && slots[v->slot_number - 1].var == v &&
        slots[v->slot_number - 1].refs)
      slots[v->slot_number - 1].refs--;
    return;
  }
  for (uint32_t i = 0; n->operands && i < vec_size(n->operands); i++)
    release_reads(static_cast<const node*>(vec_get(n->operands, i)), slots, n_slots);
  if (op_is_leaf(n->op)) return;
  release_reads(n->left, slots, n_slots);
  if (op_is_binary(n->op)) release_reads(n->right, slots, n_slots);
}

// What must still be evaluated of a source whose value is no longer needed.
// An address whose computation has no effect goes whole: the object it names
// is not read (&g[0][1] of a volatile array).
node* strip_assignment(node* tree, var_slot* slots, uint32_t n_slots) {
  if (!tree) return nullptr;
  if (op_flags(tree->op) & OPF_EFFECT) return tree;
  if (tree->op == OP_ADDR && !tree_has_side_effects(tree)) {
    release_reads(tree, slots, n_slots);
    tree_free(tree);
    return nullptr;
  }
  if (tree->op == OP_DEREF && (type_quals(tree->type) & Q_VOLATILE) && !tree_names_array(tree)) return tree;
  if (tree->op == OP_ID) {
    cg_symbol* v = tree->sym;
    if (v && v->slot_number > 0 && (uint32_t)v->slot_number <= n_slots && slots[v->slot_number - 1].var == v &&
        slots[v->slot_number - 1].refs)
      slots[v->slot_number - 1].refs--;
    if (v && (v->reg_flags & RF_NO_TRACK) && !tree_names_array(tree)) return tree;
    tree_free(tree);
    return nullptr;
  }
  if (op_is_leaf(tree->op) || !tree->left) {
    tree_free(tree);
    return nullptr;
  }
  if (tree->op == OP_QUEST && tree->right && tree->right->op == OP_COLON) {
    node* arms = tree->right;
    arms->left = strip_assignment(arms->left, slots, n_slots);
    arms->right = strip_assignment(arms->right, slots, n_slots);
    if (!arms->left && !arms->right) {
      node* cond = tree->left;
      tree->left = nullptr;
      tree_free(tree);
      return strip_assignment(cond, slots, n_slots);
    }
    if (!arms->left) arms->left = node_new(OP_LIST_END);
    if (!arms->right) arms->right = node_new(OP_LIST_END);
    return tree;
  }
  if (op_is_binary(tree->op)) {
    node* right = strip_assignment(tree->right, slots, n_slots);
    tree->right = nullptr;
    node* left = tree->left;
    tree->left = nullptr;
    if (right) {
      left = strip_assignment(left, slots, n_slots);
      if (left) {
        tree->left = left;
        tree->right = right;
        return tree;
      }
      tree_free(tree);
      return right;
    }
    tree_free(tree);
    return strip_assignment(left, slots, n_slots);
  }
  node* operand = tree->left;
  tree->left = nullptr;
  tree_free(tree);
  return strip_assignment(operand, slots, n_slots);
}

bool slot_needs_memory(const var_slot* s) {
  return (s->refs && !s->reg) || (s->flags_a & SA_LOAD) || (s->flags_b & SB_STORE);
}

// ---- cutting a function into blocks ------------------------------------------------------------

static bool ends_block(int op) { return op == OP_CASE || op == OP_GOTO || op == OP_GOTO_END || op == OP_SWITCH; }

static void append(fn_blocks* fb, node* s) {
  block_stmt* e = xnew<block_stmt>();
  *e = block_stmt{};
  e->tree = s;
  e->regs = bs_new();
  e->source = fb->source;
  vec_push(fb->pending, e);
}

static void note_label(fn_blocks* fb, node* s) {
  if (!s->left || s->left->op != OP_CONST) return;
  label_entry* e = xnew<label_entry>();
  e->label = s->left->value;
  e->block = block_count(fb);
  vec_push(fb->labels, e);
}

static bool holds_statements(fn_blocks* fb) {
  uint32_t n = vec_size(fb->pending);
  if (n == 0) return false;
  const block_stmt* first = static_cast<block_stmt*>(vec_get(fb->pending, 0));
  return n > 1 || !first->tree || first->tree->op != OP_LABEL;
}

// A block also ends where the registers the statements use change: with the
// V letter's bit 0x08 when a register of allreg comes or goes, without it
// when the set differs and one of the two sets holds all of allreg.
static void split_by_registers(function_context* c, fn_blocks* fb, node* s) {
  if (!c->is_split_by_registers || !c->steps || !c->steps->label || s->op == OP_GOTO) return;
  bitset* x = c->steps->label(c, s, nullptr, nullptr);
  if (!x) return;
  const bitset* all = reg_set(REG_ALLREG);
  if (c->v_value & 0x08) {
    bitset* diff = bs_copy(x);
    bs_subtract(diff, fb->running);
    bitset* gone = bs_copy(fb->running);
    bs_subtract(gone, x);
    bs_union(diff, gone);
    bs_free(gone);
    bs_assign(x, diff);
    bs_free(diff);
    if (holds_statements(fb) && !bs_is_empty(x) && bs_intersects(x, all)) end_block(fb);
  } else if (holds_statements(fb) && !bs_equal(x, fb->running) &&
             (bs_subset(fb->running, all) || bs_subset(x, all))) {
    end_block(fb);
  }
  bs_union(fb->running, x);
  bs_free(x);
}

// A block holds at most this many statements: the per-block statement
// indexes of the variable slots are 16-bit, so a longer run of straight code
// goes on in a block of its own, as where the registers in use change.
enum { max_block_statements = 8192 };

// One statement: its references, then where it falls among the blocks.
static void place_statement(function_context* c, fn_blocks* fb, node* s) {
  if (c->is_fit_checked && c->steps && c->steps->fit_check && !(c->v_value & 0x02)) c->steps->fit_check(c, s);
  if (vec_size(fb->pending) >= max_block_statements && holds_statements(fb)) end_block(fb);
  fb->index = (int16_t)vec_size(fb->pending);
  walk_references(fb, s, false);
  split_by_registers(c, fb, s);
  if (s->op == OP_LABEL || s->op == OP_LABEL_END) {
    if (vec_size(fb->pending)) end_block(fb);
    note_label(fb, s);
    append(fb, s);
    if (s->op == OP_LABEL_END) end_block(fb);
    return;
  }
  append(fb, s);
  if (ends_block(s->op)) end_block(fb);
}

static void add_successor(cg_block* b, uint32_t n) {
  if (vec_find(b->succ, (void*)(uintptr_t)n) < 0) vec_push(b->succ, (void*)(uintptr_t)n);
}

static int by_number(const void* a, const void* b) {
  uintptr_t x = (uintptr_t) * static_cast<void* const*>(a), y = (uintptr_t) * static_cast<void* const*>(b);
  return x < y ? -1 : x > y;
}

// The labels a switch may go to: every label constant in its case list.
static void switch_target(fn_blocks* fb, cg_block* b, node* label) {
  if (!label || label->op != OP_CONST) return;
  node jump{};
  jump.op = OP_GOTO;
  jump.left = label;
  for (uint32_t i = 0; i < vec_size(fb->labels); i++)
    if (static_cast<label_entry*>(vec_get(fb->labels, i))->label == label->value) add_successor(b, label_block(fb, &jump));
}

// The case list (, ($ value label) (, ... default)): each case's label and
// the default label are targets; a case's value is not a label, even when it
// equals one's number.
static void switch_targets(fn_blocks* fb, cg_block* b, node* n) {
  for (; n && n->op == OP_COMMA; n = n->right)
    if (n->left && n->left->op == OP_CASE) switch_target(fb, b, n->left->right);
  switch_target(fb, b, n);
}

static void successors(fn_blocks* fb) {
  uint32_t n = block_count(fb);
  for (uint32_t i = 0; i < n; i++) {
    cg_block* b = block_at(fb, i);
    const block_stmt* last = vec_size(b->stmts) ? static_cast<block_stmt*>(vec_get(b->stmts, vec_size(b->stmts) - 1)) : nullptr;
    int op = last ? last->tree->op : OP_EMPTY;
    if (op == OP_CASE || op == OP_GOTO || op == OP_GOTO_END) add_successor(b, label_block(fb, last->tree));
    if (op == OP_SWITCH) switch_targets(fb, b, last->tree->right);
    if (op != OP_GOTO && op != OP_GOTO_END && op != OP_LABEL_END && op != OP_SWITCH && i + 1 < n) add_successor(b, i + 1);
    vec_sort(b->succ, by_number);
  }
}

static int by_symbol_number(const void* a, const void* b) {
  const var_slot* x = *static_cast<var_slot* const*>(a);
  const var_slot* y = *static_cast<var_slot* const*>(b);
  return x->var->number < y->var->number ? -1 : x->var->number > y->var->number;
}

static void reset_table(fn_blocks* fb) {
  for (uint32_t i = 0; i < n_vars(fb); i++) {
    var_slot* s = static_cast<var_slot*>(vec_get(fb->variables, i));
    cg_symbol* v = s->var;
    *s = var_slot{};
    s->var = v;
    s->storage = v->storage;
    v->reg = 0;
    v->reg_flags = (uint16_t)((v->reg_flags & ~(RF_IN_REG | RF_IN_REG_TOO)) | RF_NEEDS_MEMORY | RF_08);
  }
}

// Every block's slots: the table filled by its statements alone.
static void fill_slots(fn_blocks* fb) {
  uint32_t nv = n_vars(fb);
  for (uint32_t j = 0; j < block_count(fb); j++) {
    cg_block* b = block_at(fb, j);
    if (b->is_removed) continue;
    reset_table(fb);
    for (uint32_t k = 0; k < vec_size(b->stmts); k++) {
      fb->index = (int16_t)k;
      walk_references(fb, static_cast<block_stmt*>(vec_get(b->stmts, k))->tree, false);
    }
    b->slots = static_cast<var_slot*>(xalloc((nv ? nv : 1) * sizeof(var_slot)));
    for (uint32_t i = 0; i < nv; i++) {
      b->slots[i] = *static_cast<var_slot*>(vec_get(fb->variables, i));
      if (b->slots[i].storage == SC_AUTO) b->slots[i].flags_b |= SB_DEAD_EXIT;
    }
  }
  reset_table(fb);
}

// Liveness over the flow graph, to a fixed point: a slot not read in its
// block and dead at its exit is dead on entry; a block's slot that is not
// dead on entry keeps the variable live at the exit of every predecessor
// (and on entry to a predecessor that does not always write it).
void slot_liveness(fn_blocks* fb) {
  uint32_t nv = n_vars(fb), nb = block_count(fb);
  for (bool changed = true; changed;) {
    changed = false;
    for (uint32_t j = nb; j-- > 0;) {
      cg_block* b = block_at(fb, j);
      if (b->is_removed || !b->slots || b->slots == fb->blank) continue;
      for (uint32_t i = 0; i < nv; i++) {
        var_slot* s = &b->slots[i];
        if (!(s->flags_a & (SA_READ | SA_DEAD_ENTRY)) && (s->flags_b & SB_DEAD_EXIT)) {
          s->flags_a |= SA_DEAD_ENTRY;
          changed = true;
        }
        if (s->flags_a & SA_DEAD_ENTRY) continue;
        for (uint32_t k = 0; k < vec_size(b->pred); k++) {
          var_slot* p = &block_at(fb, number_at(b->pred, k))->slots[i];
          if (!(p->flags_b & SB_DEAD_EXIT)) continue;
          p->flags_b &= (uint8_t)~SB_DEAD_EXIT;
          if (!(p->flags_a & SA_WRITTEN)) p->flags_a &= (uint8_t)~SA_DEAD_ENTRY;
          changed = true;
        }
      }
    }
  }
}

// A statement that holds a jump inside a sequence. Simplified again (the
// known values), a branch whose condition became constant but for a call's
// effect comes out as `f() ; branch`; the flow graph reads a block's jump
// from its last statement alone, so the branch had no edge to its label,
// whose block went as unreachable while the branch to it was still written
// (an undefined label for the linker).
static bool is_jump_statement(const node* s) {
  return s && (s->op == OP_CASE || s->op == OP_GOTO || s->op == OP_GOTO_END || s->op == OP_SWITCH);
}

static bool holds_jump(const node* s) {
  for (int guard = 0; s && s->op == OP_SEQ && guard < 10000; guard++) {
    if (holds_jump(s->left)) return true;
    s = s->right;
  }
  return is_jump_statement(s);
}

// The parts of a sequence, in order, each a statement of its own.
static void push_parts(node* s, vec* out, int depth) {
  if (s && s->op == OP_SEQ && s->left && s->right && depth < 10000) {
    node* l = s->left;
    node* r = s->right;
    s->left = s->right = nullptr;
    node_free(s);
    push_parts(l, out, depth + 1);
    push_parts(r, out, depth + 1);
    return;
  }
  if (s) vec_push(out, s);
}

// Such statements taken apart into their parts (the position on each, the
// source text on the first), before the blocks are built.
void split_jump_sequences(vec* stmts) {
  bool any = false;
  for (uint32_t i = 0; i < vec_size(stmts) && !any; i++) any = holds_jump(static_cast<node*>(vec_get(stmts, i)));
  if (!any) return;
  vec* all = vec_new();
  for (uint32_t i = 0; i < vec_size(stmts); i++) {
    node* s = static_cast<node*>(vec_get(stmts, i));
    if (!s || s->op != OP_SEQ || !holds_jump(s)) {
      vec_push(all, s);
      continue;
    }
    const char* file = s->file;
    int32_t line = s->line;
    char* text = s->source_text;
    s->source_text = nullptr;
    uint32_t first = vec_size(all);
    push_parts(s, all, 0);
    for (uint32_t k = first; k < vec_size(all); k++) {
      node* p = static_cast<node*>(vec_get(all, k));
      p->file = file;
      p->line = line;
    }
    node* head = first < vec_size(all) ? static_cast<node*>(vec_get(all, first)) : nullptr;
    if (head && !head->source_text) head->source_text = text;
    else free(text);
  }
  vec_clear(stmts);
  for (uint32_t i = 0; i < vec_size(all); i++) vec_push(stmts, vec_get(all, i));
  vec_free(all);
}

void build_blocks(function_context* c) {
  cg_func* f = c->func;
  split_jump_sequences(f->stmts);
  blocks_free(f);
  fn_blocks* fb = blocks_of(f);
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) {
    fb->source = i;
    place_statement(c, fb, static_cast<node*>(vec_get(f->stmts, i)));
  }
  if (vec_size(fb->pending)) end_block(fb);
  vec_sort(fb->labels, by_label);
  vec_sort(fb->variables, by_symbol_number);
  for (uint32_t i = 0; i < n_vars(fb); i++) static_cast<var_slot*>(vec_get(fb->variables, i))->var->slot_number = (int32_t)i + 1;
  fb->blank = static_cast<var_slot*>(xalloc((n_vars(fb) ? n_vars(fb) : 1) * sizeof(var_slot)));
  for (uint32_t i = 0; i < n_vars(fb); i++) fb->blank[i].var = static_cast<var_slot*>(vec_get(fb->variables, i))->var;
  successors(fb);
  link_blocks(fb);
  fill_slots(fb);
  bool has_assembly = false;   // its text may read any variable by name: nothing is dead
  for (uint32_t i = 0; i < vec_size(f->stmts) && !has_assembly; i++)
    has_assembly = static_cast<node*>(vec_get(f->stmts, i))->op == OP_ASM;
  if (!has_assembly) slot_liveness(fb);
  kb_free_blocks(&f->kb);   // the known-bit records of the blocks, with the same predecessors
  for (uint32_t j = 0; j < block_count(fb); j++) {
    kb_block* k = kb_add_block(&f->kb);
    for (uint32_t i = 0; i < vec_size(block_at(fb, j)->pred); i++) kb_add_pred(k, number_at(block_at(fb, j)->pred, i));
  }
}
