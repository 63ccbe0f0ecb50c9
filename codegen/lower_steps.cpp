// The lowering steps between the statement lowering and code selection, as
// one table: each step's name, what it does to a statement or to each node,
// and when it applies. One walker runs them all:
//  - a statement step takes a statement and gives it back changed (or null
//    when nothing of it stays); statements it puts in front go on to the
//    rewrite into run-time routine calls, as the statement does;
//  - a node step is given every inner node of a statement, outermost first,
//    and, when it has one, the place of every child before the walk goes into
//    that child.
// The steps of a place run in table order on one statement before the next
// statement is taken. --dump-after=<step> prints the function's statement
// trees as that step leaves them (in each lowering, and the first time the
// function's code is written).
#include <cstdio>
#include <cstring>

#include "coriant.h"
#include "xalloc.h"

namespace {

// What a statement step may put in front of the statement.
struct step_output {
  vec* before;   // statements the rewrite into routine calls takes before this one
};

struct lowering_step {
  const char* name;
  step_place place;
  node* (*on_statement)(node* s, step_output* out, const lowering_context* c);
  void (*on_node)(node* n);        // every inner node, outermost first
  void (*on_child)(node** at);     // each child's place, before the walk goes into it
  bool (*guard)(const lowering_context* c);
};

bool always(const lowering_context*) { return true; }
bool when_classed(const lowering_context* c) { return c->is_classed; }

// A store into a variable that has no storage has no place to go: what its
// source must still evaluate stays, the rest goes. Such a variable is an auto
// the unused-variable sweep removed, or a parameter that arrives in a register
// and is never read (the layout gives it no slot; a store into it can come to
// stand alone late, split from an expression whose last read of it folded).
bool is_without_storage(const cg_symbol* f, const node* n) {
  if (!n || n->op != OP_ID || !n->sym) return false;
  const cg_symbol* s = n->sym;
  if (vec_find(f->params, s) >= 0) return (s->flags & SF_REG_RESIDENT) && s->use_count == 0;
  return s->storage == SC_AUTO && vec_find(f->autos, s) < 0;
}

node* drop_swept_store(node* s, step_output*, const lowering_context* c) {
  if (!s || s->op != OP_ASSIGN || !is_without_storage(c->func->sym, s->left)) return s;
  node* rest = strip_assignment(s->right, nullptr, 0);
  s->right = nullptr;
  tree_free(s);
  return rest;
}

// x *= y of a word variable becomes x = x * y: the in-line multiplication
// has a pattern for the product. (Run after the simplifier, which folds the
// other way.)
node* word_product(node* s, step_output*, const lowering_context*) {
  if (!s || !s->left || s->left->op != OP_ID || s->op != OP_ASMUL || type_size(s->left->type) < 2) return s;
  s->right = tree_make(OP_MUL, tree_copy(s->left), s->right);
  s->op = OP_ASSIGN;
  return s;
}

// The statement computing the target's address is lowered, then rewritten
// like any other: an address holding a quotient (a[i / j] /= 3) calls the
// routine. (Put straight into the function's list, it stopped code selection
// with 1137.)
node* compound_target(node* s, step_output* out, const lowering_context*) { return lower_compound_target(s, out->before); }
node* far_store(node* s, step_output* out, const lowering_context*) { return lower_far_store(s, out->before); }
node* code_read(node* s, step_output*, const lowering_context*) { return refuse_code_read(s); }
node* rotate_through(node* s, step_output* out, const lowering_context*) { return lower_rotate_through(s, out->before); }

const lowering_step steps[] = {
    // before the rewrite into routine calls
    {"ram-compare", STEP_BEFORE_ROUTINES, nullptr, ram_compare_node, nullptr, when_classed},
    {"compound-target", STEP_BEFORE_ROUTINES, compound_target, nullptr, nullptr, always},
    {"far-store", STEP_BEFORE_ROUTINES, far_store, nullptr, nullptr, always},
    {"rotate-through", STEP_BEFORE_ROUTINES, rotate_through, nullptr, nullptr, always},
    // after it
    {"pointer-widen", STEP_AFTER_ROUTINES, nullptr, pointer_widen_node, nullptr, when_classed},
    {"mixed-store", STEP_AFTER_ROUTINES, nullptr, mixed_store_node, nullptr, when_classed},
    {"ram-address", STEP_AFTER_ROUTINES, nullptr, ram_address_node, ram_address_child, when_classed},
    {"code-read", STEP_AFTER_ROUTINES, code_read, nullptr, nullptr, when_classed},
    // while code is written, before the blocks are cut
    {"swept-store", STEP_CODE_ENTRY, drop_swept_store, nullptr, nullptr, always},
    {"word-product", STEP_CODE_BLOCKS, word_product, nullptr, nullptr, always},
};
constexpr int N_STEPS = (int)(sizeof steps / sizeof steps[0]);

int dump_step = -1;   // --dump-after: the step whose result is printed, or -1
bool is_dumping = false;   // the function's statements under way are printed
vec* dumped = nullptr;     // functions whose code steps were printed (the first time their code was written)

void walk_nodes(node* n, const lowering_step& st) {
  if (!n || op_is_leaf(n->op)) return;
  st.on_node(n);
  if (st.on_child) st.on_child(&n->left);
  walk_nodes(n->left, st);
  if (op_is_binary(n->op)) {
    if (st.on_child) st.on_child(&n->right);
    walk_nodes(n->right, st);
  }
  for (uint32_t i = 0; i < vec_size(n->operands); i++) {
    node* o = static_cast<node*>(vec_get(n->operands, i));
    if (st.on_child) {
      st.on_child(&o);
      vec_set(n->operands, o, i);
    }
    walk_nodes(o, st);
  }
}

bool dumps(int k) { return k == dump_step && is_dumping; }

void dump_statement(const node* s) {
  fputs("  ", stdout);
  dump_statement_tree(stdout, s);
  fputc('\n', stdout);
}

void dump_list(const vec* v, uint32_t from) {
  for (uint32_t i = from; i < vec_size(v); i++) dump_statement(static_cast<const node*>(vec_get(v, i)));
}

int first_step(step_place place) {
  for (int k = 0; k < N_STEPS; k++)
    if (steps[k].place == place) return k;
  return N_STEPS;
}
}  // namespace

bool lowering_step_select(const char* name) {
  for (int k = 0; k < N_STEPS; k++)
    if (strcmp(steps[k].name, name) == 0) {
      dump_step = k;
      return true;
    }
  return false;
}

// The steps of a code place are printed the first time the function's code
// is written (later sizing rounds and the listing start from what they left).
void lowering_steps_begin(step_place place, const lowering_context* c) {
  is_dumping = dump_step >= 0 && steps[dump_step].place == place;
  if (!is_dumping) return;
  if (!c->lowering) {
    if (!dumped) dumped = vec_new();
    is_dumping = vec_find(dumped, c->func) < 0;
    if (!is_dumping) return;
    vec_push(dumped, c->func);
  }
  if (c->lowering) printf("after %s (lowering %d): function %s\n", steps[dump_step].name, c->lowering, c->func->sym->name);
  else printf("after %s (code): function %s\n", steps[dump_step].name, c->func->sym->name);
}

node* lowering_steps_run(step_place place, node* s, vec* before, const lowering_context* c) {
  for (int k = first_step(place); k < N_STEPS && steps[k].place == place && s; k++) {
    const lowering_step& st = steps[k];
    uint32_t before_from = vec_size(before);
    if (st.guard(c)) {
      if (st.on_statement) {
        step_output out{before};
        s = st.on_statement(s, &out, c);
      } else {
        walk_nodes(s, st);
      }
    }
    if (!dumps(k)) continue;
    dump_list(before, before_from);
    if (s) dump_statement(s);
  }
  return s;
}

void lowering_steps_list(step_place place, vec* stmts, const lowering_context* c) {
  lowering_steps_begin(place, c);
  for (uint32_t i = 0; i < vec_size(stmts);) {
    node* s = static_cast<node*>(vec_get(stmts, i));
    if (s) s = lowering_steps_run(place, s, nullptr, c);
    if (!s && vec_get(stmts, i)) {   // nothing of it stays
      vec_remove_at(stmts, i);
      continue;
    }
    vec_set(stmts, s, i);
    i++;
  }
}
