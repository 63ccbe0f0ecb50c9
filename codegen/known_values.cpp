// Known constants across blocks. Over the flow graph of a function's
// blocks, every integer variable of the function (an auto or a parameter
// whose address is never taken and that is not volatile) is followed from
// block to block: it holds a known constant on entry to a block when it
// holds that constant at the exit of every predecessor. The solution is
// the greatest one (a value not yet seen on a path does not spoil the
// others), so a constant set before a loop that the loop never writes is
// known inside it. Then each block is walked in order: a read of a
// variable known at that point becomes the constant, a compound
// assignment `x op= y` of a known x becomes `x = k op y`, and a statement
// that stores a constant makes its variable known for the statements
// after it. A changed statement is simplified again; when it no longer
// fits code selection it is put back as it was. A conditional branch that
// became constant changes the flow graph, so the blocks are built again
// and the whole runs once more, until nothing changes.
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "xalloc.h"

namespace {
constexpr int MAX_PASSES = 6;           // rebuilds of the blocks at most
constexpr uint32_t MAX_ROUNDS = 1000;   // rounds of the data flow (the lattice is two steps deep)
constexpr uint64_t MAX_CELLS = 4000000; // blocks times variables followed

enum : uint8_t { KV_UNSEEN = 0, KV_CONST = 1, KV_UNKNOWN = 2 };

struct kv {
  uint8_t state = KV_UNSEEN;
  int32_t value = 0;
};

kv meet(kv a, kv b) {
  if (a.state == KV_UNSEEN) return b;
  if (b.state == KV_UNSEEN) return a;
  if (a.state == KV_CONST && b.state == KV_CONST && a.value == b.value) return a;
  return kv{KV_UNKNOWN, 0};
}

bool same(kv a, kv b) { return a.state == b.state && (a.state != KV_CONST || a.value == b.value); }

// A variable whose value only this function's own statements change.
bool is_followed(cg_symbol* f, cg_symbol* v) {
  if (!v || (v->flags & (SF_ADDRESS_TAKEN | SF_VOLATILE | SF_ABSOLUTE | SF_KEEP_NAME | SF_FROM_ASM))) return false;
  if (v->reg_flags & (RF_NO_TRACK | RF_NO_CLASS)) return false;
  if (v->storage != SC_AUTO && v->storage != SC_PARAM && v->storage != SC_REGISTER) return false;   // a static keeps its value between calls
  if (type_quals(v->type) & Q_VOLATILE) return false;
  cg_type* t = type_strip(v->type);
  if (!t || type_is_pointer(t) || (t->kind != TK_BASE && t->kind != TK_ENUM)) return false;
  arith_kind a = type_arith(v->type);
  uint32_t size = type_size(v->type);
  if ((a != AK_SIGNED && a != AK_UNSIGNED) || size < 1 || size > 4) return false;
  return vec_find(f->autos, v) >= 0 || vec_find(f->params, v) >= 0;
}

struct analysis {
  cg_symbol* f = nullptr;
  fn_blocks* fb = nullptr;
  uint32_t n_blocks = 0;
  uint32_t n_vars = 0;                 // followed variables
  int32_t* index_of = nullptr;         // variable-table slot -> followed index, or -1
  kv* in = nullptr;                    // [block * n_vars + i]
  kv* out = nullptr;
  kv* gen = nullptr;                   // what the block leaves; KV_UNSEEN: it never writes the variable
};

int followed_index(const analysis& an, const cg_symbol* v) {
  if (!v || v->slot_number <= 0 || (uint32_t)v->slot_number > vec_size(an.fb->variables)) return -1;
  const var_slot* s = static_cast<var_slot*>(vec_get(an.fb->variables, (uint32_t)v->slot_number - 1));
  return s->var == v ? an.index_of[v->slot_number - 1] : -1;
}

// Every followed variable a tree stores into or takes the address of,
// call arguments included.
struct write_list {
  int32_t items[16];
  uint32_t count = 0;
  bool is_full = false;   // more than fit: every variable counts as written
};

void add_write(const analysis& an, write_list* w, const cg_symbol* v) {
  int i = followed_index(an, v);
  if (i < 0) return;
  for (uint32_t k = 0; k < w->count; k++)
    if (w->items[k] == i) return;
  if (w->count == 16) {
    w->is_full = true;
    return;
  }
  w->items[w->count++] = i;
}

void collect_writes(const analysis& an, const node* n, write_list* w) {
  if (!n) return;
  if (n->op == OP_ADDR && n->left && n->left->op == OP_ID) add_write(an, w, n->left->sym);
  if ((op_flags(n->op) & OPF_EFFECT) && !op_is_leaf(n->op) && n->left) {
    const node* d = n->left;
    if (d->op == OP_ID) add_write(an, w, d->sym);
    else if (d->op == OP_BITFIELD && d->left && d->left->op == OP_ID) add_write(an, w, d->left->sym);
  }
  for (uint32_t i = 0; i < vec_size(n->operands); i++) collect_writes(an, static_cast<const node*>(vec_get(n->operands, i)), w);
  if (op_is_leaf(n->op)) return;
  collect_writes(an, n->left, w);
  if (op_is_binary(n->op)) collect_writes(an, n->right, w);
}

bool is_written(const write_list& w, int i) {
  if (w.is_full) return true;
  for (uint32_t k = 0; k < w.count; k++)
    if (w.items[k] == i) return true;
  return false;
}

bool is_compound_store(int op) { return op >= OP_ASMOD && op <= OP_ASOR && op != OP_EQ; }

// The variable a statement stores into at its top (x = e, x op= e), or null.
cg_symbol* top_store(const node* s) {
  if (!s || !s->left || s->left->op != OP_ID) return nullptr;
  return s->op == OP_ASSIGN || is_compound_store(s->op) ? s->left->sym : nullptr;
}

// Reads replaced by constants: state gives each followed variable's value,
// exclude the variables the statement writes (their reads keep the
// variable).
struct substitution {
  const analysis* an;
  const kv* state;
  const write_list* exclude;
};

void become_constant(node* n, int32_t value) {
  n->op = OP_CONST;
  n->sym = nullptr;
  n->value = fit_value(value, n->type);
  n->marks |= NM_COMPILER_CONST;
}

bool replace_reads(const substitution& sub, node* n) {
  if (!n || n->op == OP_ADDR) return false;
  if (n->op == OP_ID) {
    int i = followed_index(*sub.an, n->sym);
    if (i < 0 || sub.state[i].state != KV_CONST || is_written(*sub.exclude, i)) return false;
    if (type_size(n->type) > type_size(n->sym->type)) return false;
    become_constant(n, fit_value(sub.state[i].value, n->sym->type));   // a narrowed read: its low bytes
    return true;
  }
  if (op_is_leaf(n->op)) return false;
  bool any = false;
  for (uint32_t i = 0; i < vec_size(n->operands); i++) any |= replace_reads(sub, static_cast<node*>(vec_get(n->operands, i)));
  if (op_is_binary(n->op)) any |= replace_reads(sub, n->right);
  bool is_destination = (op_flags(n->op) & OPF_EFFECT) && n->left && n->left->op == OP_ID;
  if (!is_destination) any |= replace_reads(sub, n->left);
  return any;
}

// The statement simplified again, its position and source text kept on
// whatever node it becomes.
node* resimplify(node* s) {
  char* text = s->source_text;
  s->source_text = nullptr;
  const char* file = s->file;
  int32_t line = s->line;
  s->marks |= NM_COMPILER_CONST;
  node* r;
  {
    simplify_silence quiet;
    r = simplify_expression(s);
  }
  if (!r || r->op == OP_CONST || r->op == OP_EMPTY) {
    tree_free(r);
    free(text);
    return nullptr;
  }
  r->file = file;
  r->line = line;
  if (!r->source_text) r->source_text = text;
  else free(text);
  return r;
}

node* copy_statement(const node* s) {
  node* c = tree_copy(s);
  c->file = s->file;
  c->line = s->line;
  return c;
}

struct pass_result {
  uint32_t changed = 0;       // statements changed
};

// One block walked in order from its entry state.
void substitute_block(analysis& an, cg_block* b, uint32_t j, bool (*fits)(cg_func*, node*), vec* stmts, pass_result* res) {
  kv* state = static_cast<kv*>(xalloc((an.n_vars ? an.n_vars : 1) * sizeof(kv)));
  for (uint32_t i = 0; i < an.n_vars; i++) {
    state[i] = an.in[(size_t)j * an.n_vars + i];
    if (state[i].state != KV_CONST) state[i].state = KV_UNKNOWN;
  }
  for (uint32_t k = 0; k < vec_size(b->stmts); k++) {
    block_stmt* e = static_cast<block_stmt*>(vec_get(b->stmts, k));
    node* s = e->tree;
    if (!s || s->op == OP_LABEL || s->op == OP_LABEL_END || s->op == OP_ASM) continue;
    write_list writes;
    collect_writes(an, s, &writes);
    bool any_known = false;
    for (uint32_t i = 0; i < an.n_vars && !any_known; i++) any_known = state[i].state == KV_CONST;
    if (any_known) {
      node* backup = copy_statement(s);
      bool changed = false;
      cg_symbol* w = top_store(s);
      int wi = w ? followed_index(an, w) : -1;
      write_list inner;   // what the stored value itself writes
      if (wi >= 0) collect_writes(an, s->right, &inner);
      if (wi >= 0 && !inner.is_full && !is_written(inner, wi)) {
        // x = e, x op= e: e reads x's old value; the store comes last.
        substitution sub{&an, state, &inner};
        changed = replace_reads(sub, s->right);
        // x /= e and x %= e stay: their routines were called in before the
        // call graph was built, and a new quotient would have none.
        if (is_compound_store(s->op) && s->op != OP_ASDIV && s->op != OP_ASMOD && state[wi].state == KV_CONST) {
          node* k_node = const_fit(w->type, const_node(fit_value(state[wi].value, w->type)));
          k_node->marks |= NM_COMPILER_CONST;
          node* value = tree_make(op_compound_base(s->op), k_node, s->right);
          s->op = OP_ASSIGN;
          s->right = convert_to(value, w->type);
          changed = true;
        }
      } else {
        substitution sub{&an, state, &writes};
        changed = replace_reads(sub, s);
      }
      if (changed) {
        node* r = resimplify(s);
        if (r && fits && !fits(an.f->func, r)) {
          tree_free(r);
          r = backup;
          backup = nullptr;
        } else {
          res->changed++;
        }
        e->tree = r;
        vec_set(stmts, r, e->source);
        s = r;
      }
      tree_free(backup);
    }
    // What the statement leaves known.
    for (uint32_t n = 0; n < (writes.is_full ? an.n_vars : writes.count); n++) {
      int i = writes.is_full ? (int)n : writes.items[n];
      state[i].state = KV_UNKNOWN;
    }
    if (s) {
      cg_symbol* w = top_store(s);
      int wi = w ? followed_index(an, w) : -1;
      if (wi >= 0 && s->op == OP_ASSIGN && s->right && s->right->op == OP_CONST)
        state[wi] = kv{KV_CONST, fit_value(s->right->value, w->type)};
    }
  }
  free(state);
}

// What each block leaves of each followed variable, read from its statements.
void block_effects(analysis& an) {
  for (uint32_t j = 0; j < an.n_blocks; j++) {
    cg_block* b = block_at(an.fb, j);
    kv* gen = &an.gen[(size_t)j * an.n_vars];
    for (uint32_t k = 0; k < vec_size(b->stmts); k++) {
      node* s = static_cast<block_stmt*>(vec_get(b->stmts, k))->tree;
      if (!s) continue;
      write_list writes;
      collect_writes(an, s, &writes);
      for (uint32_t n = 0; n < (writes.is_full ? an.n_vars : writes.count); n++) gen[writes.is_full ? n : (uint32_t)writes.items[n]] = kv{KV_UNKNOWN, 0};
      cg_symbol* w = top_store(s);
      int wi = w ? followed_index(an, w) : -1;
      if (wi >= 0 && s->op == OP_ASSIGN && s->right && s->right->op == OP_CONST)
        gen[wi] = kv{KV_CONST, fit_value(s->right->value, w->type)};
    }
  }
}

// The data flow to its fixed point; false when it did not settle in time.
bool solve(analysis& an) {
  uint32_t nv = an.n_vars;
  for (size_t c = 0; c < (size_t)an.n_blocks * nv; c++) an.in[c] = an.out[c] = kv{};
  for (uint32_t round = 0; round < MAX_ROUNDS; round++) {
    bool changed = false;
    for (uint32_t j = 0; j < an.n_blocks; j++) {
      cg_block* b = block_at(an.fb, j);
      if (b->is_removed) continue;
      for (uint32_t i = 0; i < nv; i++) {
        kv entry{};
        if (j == 0) entry = kv{KV_UNKNOWN, 0};   // the function's entry: nothing known
        else
          for (uint32_t p = 0; p < vec_size(b->pred); p++)
            entry = meet(entry, an.out[(size_t)(uintptr_t)vec_get(b->pred, p) * nv + i]);
        kv g = an.gen[(size_t)j * nv + i];
        kv exit = g.state == KV_UNSEEN ? entry : g;
        an.in[(size_t)j * nv + i] = entry;
        if (!same(exit, an.out[(size_t)j * nv + i])) {
          an.out[(size_t)j * nv + i] = exit;
          changed = true;
        }
      }
    }
    if (!changed) return true;
  }
  return false;
}

// The slots show what was found: known on entry and at exit.
void record_in_slots(analysis& an) {
  for (uint32_t j = 0; j < an.n_blocks; j++) {
    cg_block* b = block_at(an.fb, j);
    if (b->is_removed || !b->slots || b->slots == an.fb->blank) continue;
    for (uint32_t v = 0; v < vec_size(an.fb->variables); v++) {
      int i = an.index_of[v];
      var_slot* s = &b->slots[v];
      s->flags_a &= (uint8_t)~SA_KNOWN_ENTRY;
      s->flags_b &= (uint8_t)~SB_KNOWN_EXIT;
      if (i < 0) continue;
      kv e = an.in[(size_t)j * an.n_vars + (uint32_t)i], x = an.out[(size_t)j * an.n_vars + (uint32_t)i];
      if (e.state == KV_CONST) {
        s->flags_a |= SA_KNOWN_ENTRY;
        s->entry_value = e.value;
      }
      if (x.state == KV_CONST) {
        s->flags_b |= SB_KNOWN_EXIT;
        s->exit_value = x.value;
      }
    }
  }
}

bool has_assembly(vec* stmts) {
  for (uint32_t i = 0; i < vec_size(stmts); i++) {
    node* s = static_cast<node*>(vec_get(stmts, i));
    if (s && s->op == OP_ASM) return true;
  }
  return false;
}

void drop_empty(vec* stmts) {
  uint32_t to = 0;
  for (uint32_t i = 0; i < vec_size(stmts); i++)
    if (vec_get(stmts, i)) vec_set(stmts, vec_get(stmts, i), to++);
  while (vec_size(stmts) > to) vec_remove_at(stmts, vec_size(stmts) - 1);
}

pass_result one_pass(cg_symbol* f, bool (*fits)(cg_func*, node*)) {
  pass_result res;
  analysis an;
  an.f = f;
  an.fb = static_cast<fn_blocks*>(f->func->blocks);
  if (!an.fb) return res;
  an.n_blocks = block_count(an.fb);
  uint32_t nt = vec_size(an.fb->variables);
  an.index_of = static_cast<int32_t*>(xalloc((nt ? nt : 1) * sizeof(int32_t)));
  for (uint32_t v = 0; v < nt; v++) {
    cg_symbol* s = static_cast<var_slot*>(vec_get(an.fb->variables, v))->var;
    an.index_of[v] = is_followed(f, s) ? (int32_t)an.n_vars++ : -1;
  }
  size_t cells = (size_t)an.n_blocks * an.n_vars;
  if (an.n_vars && cells <= MAX_CELLS) {
    an.in = static_cast<kv*>(xalloc(cells * sizeof(kv)));
    an.out = static_cast<kv*>(xalloc(cells * sizeof(kv)));
    an.gen = static_cast<kv*>(xalloc(cells * sizeof(kv)));
    for (size_t c = 0; c < cells; c++) an.gen[c] = kv{};
    block_effects(an);
    if (solve(an)) {
      record_in_slots(an);
      for (uint32_t j = 0; j < an.n_blocks; j++)
        if (!block_at(an.fb, j)->is_removed) substitute_block(an, block_at(an.fb, j), j, fits, f->func->stmts, &res);
    }
    free(an.in);
    free(an.out);
    free(an.gen);
  }
  free(an.index_of);
  return res;
}
// ---- stores no path reads ----------------------------------------------------------------------

// Every followed variable a tree may read: any name outside the target of
// a plain store (a compound store reads its target, an address may be read
// through).
void collect_reads(const analysis& an, const node* n, bool is_target, uint8_t* live) {
  if (!n) return;
  if (n->op == OP_ID) {
    int i = followed_index(an, n->sym);
    if (i >= 0 && !is_target) live[i] = 1;
    return;
  }
  for (uint32_t i = 0; i < vec_size(n->operands); i++) collect_reads(an, static_cast<const node*>(vec_get(n->operands, i)), false, live);
  if (op_is_leaf(n->op)) return;
  collect_reads(an, n->left, n->op == OP_ASSIGN, live);
  if (op_is_binary(n->op)) collect_reads(an, n->right, false, live);
}

// Walks each block backwards from what its exit keeps live: a plain store
// of a followed variable that nothing reads before the variable is stored
// again or the path ends goes, when its value has no effect.
uint32_t drop_dead_stores(cg_symbol* f) {
  analysis an;
  an.f = f;
  an.fb = static_cast<fn_blocks*>(f->func->blocks);
  if (!an.fb) return 0;
  uint32_t nt = vec_size(an.fb->variables), dropped = 0;
  an.index_of = static_cast<int32_t*>(xalloc((nt ? nt : 1) * sizeof(int32_t)));
  for (uint32_t v = 0; v < nt; v++) {
    cg_symbol* s = static_cast<var_slot*>(vec_get(an.fb->variables, v))->var;
    an.index_of[v] = is_followed(f, s) ? (int32_t)an.n_vars++ : -1;
  }
  uint8_t* live = static_cast<uint8_t*>(xalloc(an.n_vars ? an.n_vars : 1));
  for (uint32_t j = 0; j < block_count(an.fb) && an.n_vars; j++) {
    cg_block* b = block_at(an.fb, j);
    if (b->is_removed || !b->slots || b->slots == an.fb->blank) continue;
    for (uint32_t v = 0; v < nt; v++)
      if (an.index_of[v] >= 0) live[an.index_of[v]] = !(b->slots[v].flags_b & SB_DEAD_EXIT);
    for (uint32_t k = vec_size(b->stmts); k-- > 0;) {
      block_stmt* e = static_cast<block_stmt*>(vec_get(b->stmts, k));
      node* s = e->tree;
      if (!s) continue;
      if (s->op == OP_ASM) {   // assembly text may read anything
        for (uint32_t i = 0; i < an.n_vars; i++) live[i] = 1;
        continue;
      }
      int wi = s->op == OP_ASSIGN && top_store(s) ? followed_index(an, s->left->sym) : -1;
      if (wi >= 0 && !live[wi] && !tree_has_side_effects(s->right)) {
        tree_free(s);
        e->tree = nullptr;
        vec_set(f->func->stmts, nullptr, e->source);
        dropped++;
        continue;
      }
      if (wi >= 0) live[wi] = 0;
      collect_reads(an, s, false, live);
    }
  }
  free(live);
  free(an.index_of);
  return dropped;
}
}  // namespace

// A read of v in s becomes the constant; x op= e of v becomes x = k op e.
// The search stops at v's address and at any other store into v.
bool substitute_known_value(node* s, cg_symbol* v, int32_t value) {
  if (!s || s->op == OP_ADDR) return false;
  if (s->op == OP_ID) {
    if (s->sym != v || type_size(s->type) > type_size(v->type)) return false;
    become_constant(s, fit_value(value, v->type));
    return true;
  }
  if (op_is_leaf(s->op)) return false;
  bool any = false;
  if (op_is_binary(s->op)) {
    any = substitute_known_value(s->right, v, value);
    bool stores = (op_flags(s->op) & OPF_EFFECT) && s->left && s->left->op == OP_ID && s->left->sym == v;
    if (stores) {
      if (!is_compound_store(s->op)) return any;
      node* k_node = const_fit(v->type, const_node(fit_value(value, v->type)));
      s->right = convert_to(tree_make(op_compound_base(s->op), k_node, s->right), v->type);
      s->op = OP_ASSIGN;
      s->marks |= NM_COMPILER_CONST;
      return true;
    }
  }
  if ((s->op == OP_CALL || s->op == OP_CALLZAP) && s->left && s->left->op == OP_ID) return any;
  return substitute_known_value(s->left, v, value) || any;
}

uint32_t propagate_known_values(function_context* c, bool (*fits)(cg_func* f, node* stmt)) {
  cg_symbol* f = c->func ? c->func->sym : nullptr;
  if (!f || !f->func || has_assembly(f->func->stmts)) return 0;
  uint32_t total = 0;
  for (int pass = 0; pass < MAX_PASSES; pass++) {
    pass_result r = one_pass(f, fits);
    total += r.changed;
    if (!r.changed) break;
    drop_empty(f->func->stmts);
    build_blocks(c);   // the flow graph and the slots of the changed statements
  }
  // The stores whose every read became a constant (and any other store no
  // path reads) go.
  for (int pass = 0; pass < MAX_PASSES; pass++) {
    uint32_t dropped = drop_dead_stores(f);
    total += dropped;
    if (!dropped) break;
    drop_empty(f->func->stmts);
    build_blocks(c);
  }
  return total;
}
