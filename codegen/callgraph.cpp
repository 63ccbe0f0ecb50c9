// The call graph. Every function and every function pointer has a record
// and a node in one dependency-graph universe; symbols that share an
// assembler name share a node. Calls add arcs with mask 1, which every walk
// follows; argument conflicts add arcs with mask 2, which walks skip.
// Interrupt functions and functions entered from outside C form level
// groups, each walked like _main. The whole-program analysis below lowers
// every function, completes the graph (function pointers included), counts
// uses and reports functions never called (520), recursion (1089) and
// variables never used (1090).
#include "callgraph.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "lower.h"
#include "msg.h"
#include "msg_numbers.h"
#include "options.h"
#include "pointsto.h"
#include "xalloc.h"

program_graph pg;

namespace {
uint32_t name_hash(const void* key) {
  uint32_t h = 0;
  for (const unsigned char* p = (const unsigned char*)key; *p; p++) h = *p + 2 * h;
  return h;
}
int name_compare(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

bool is_function(const cg_symbol* s) {
  cg_type* t = type_strip(s->type);
  return t && t->kind == TK_FUNCTION;
}

// A symbol that holds function addresses: a pointer, an array or a
// structure; anything else named in a call is a function, declared or not.
bool holds_pointers(const cg_symbol* s) {
  cg_type* t = type_strip(s->type);
  return t && (t->kind == TK_POINTER || t->kind == TK_ARRAY || t->kind == TK_STRUCT);
}

cg_func* body_of(const cg_symbol* s) { return s && (s->flags & SF_HAS_BODY) ? s->func : nullptr; }

cg_graph* record_of(dag_node* n) { return static_cast<cg_graph*>(n->value); }

void at_symbol(const cg_symbol* s) {
  static int32_t line;
  line = s->line;
  msg_set_position(s->file ? s->file : "", &line, nullptr, nullptr);
}
}  // namespace

cg_graph* graph_record(cg_symbol* s) {
  if (!s) return nullptr;
  if (s->graph) return static_cast<cg_graph*>(s->graph);
  if (!pg.universe) pg.universe = dag_new();
  if (!pg.records) pg.records = vec_new();
  if (!pg.by_asm_name) pg.by_asm_name = hash_new(100, name_hash, name_compare);
  cg_graph* g = xnew<cg_graph>();
  *g = cg_graph{};
  g->sym = s;
  g->kind = holds_pointers(s) ? GK_POINTER : GK_FUNCTION;
  s->graph = g;
  vec_push(pg.records, g);
  const char* key = s->asm_name ? s->asm_name : s->name;
  cg_graph* first = static_cast<cg_graph*>(hash_lookup(pg.by_asm_name, key));
  if (first) {
    g->node = first->node;
    if (!first->same_name) first->same_name = vec_new();
    vec_push(first->same_name, s);
  } else {
    g->node = dag_node_new(pg.universe, g);
    hash_insert(pg.by_asm_name, xstrdup(key), g);
  }
  return g;
}

bool has_no_root() { return pg.root == nullptr; }

// ---- level groups ----------------------------------------------------------------

uint16_t add_to_level_group(cg_symbol* f) {
  uint32_t m = f->level_mask ? f->level_mask : 1;
  if (m == 1) m = 2;
  m &= ~1u;
  bool is_interrupt = (function_quals(f->type) & Q_INTERRUPT) != 0;
  if (m & (m - 1)) {
    at_symbol(f);
    msg_report(MSG_ONE_LEVEL, f->name);
  }
  int level = 0;
  while (!((m >> level) & 1)) level++;
  if (level > 2 && is_interrupt) {
    at_symbol(f);
    msg_report(MSG_LEVEL_TOO_HIGH, f->name, 2);
  }
  if (!is_interrupt) level = 3;
  if (!pg.groups) pg.groups = vec_new();
  level_group* g = nullptr;
  for (uint32_t i = 0; i < vec_size(pg.groups) && !g; i++) {
    level_group* k = static_cast<level_group*>(vec_get(pg.groups, i));
    if (k->level == level) g = k;
  }
  if (!g) {
    g = xnew<level_group>();
    *g = level_group{};
    g->members = vec_new();
    g->level = level;
    g->text = xsprintf("i%u", m);
    vec_push(pg.groups, g);
  }
  if (vec_find(g->members, f) < 0) vec_push(g->members, f);
  return ++f->call_count;
}

static bool is_root_name(const char* name) {
  for (uint32_t i = 0; i < vec_size(opt.roots); i++) {
    root_option* r = static_cast<root_option*>(vec_get(opt.roots, i));
    if (strcmp(r->name, name) == 0) return true;
  }
  return false;
}

void new_func(cg_func* f) {
  if (pg.is_complete) msg_print("Internal error - new_func() found pointGraphCompleted");
  cg_symbol* s = f->sym;
  s->level_mask = (uint16_t)rd.level_mask;
  graph_record(s);
  if (function_quals(s->type) & Q_INTERRUPT) add_to_level_group(s);
  else if (s->storage == SC_EXTERN && is_root_name(s->name)) add_to_level_group(s);
  f->level_bits |= (uint16_t)pg.walk_mask;
  if (rd.in_library) s->flags |= SF_NO_WARNING;
}

// ---- arcs ----------------------------------------------------------------

bool add_call_arc(cg_symbol* caller, cg_symbol* callee, bool through_pointer) {
  cg_graph* to = graph_record(callee);
  cg_graph* from = graph_record(caller);
  if (!to || !from) return false;
  if (through_pointer) {
    callee->flags |= SF_CALLED_PTR;
    to->kind |= GK_CALLED_PTR;
  }
  if (is_function(callee) && !body_of(callee)) {
    if (!pg.bodiless) pg.bodiless = vec_new();
    vec_push_unique(pg.bodiless, callee);
  }
  callee->call_count++;
  if (!dag_add_arc(from->node, to->node, ARC_CALL, ARC_CALL)) return false;
  if ((from->kind & GK_POINTER) && !pg.is_complete) {
    cg_type* pt = type_strip(caller->type);
    cg_type* ft = pt && pt->kind == TK_POINTER ? type_strip(pt->sub) : nullptr;
    (void)ft;   // parameters of pointers are not tracked one by one: their flow joins at the target
  }
  return true;
}

void register_caller(cg_symbol* callee, cg_symbol* caller) {
  if (!callee || !caller) return;
  if (!callee->callers) callee->callers = vec_new();
  if (vec_find(callee->callers, caller) >= 0) return;
  vec_push(callee->callers, caller);
  if (!callee->users) callee->users = vec_new();
  vec_push_unique(callee->users, caller);
}

namespace {
// Functions whose address is taken: the targets of calls through pointers
// whose own targets are unknown.
vec* address_taken = nullptr;
bool is_address_taken_called = false;   // some call's targets are all the functions whose address is taken

void note_function_value(cg_symbol* f) {
  if (!address_taken) address_taken = vec_new();
  f->flags |= SF_ADDRESS_TAKEN;
  vec_push_unique(address_taken, f);
}

// Function designators used as values, and function-pointer values stored
// into variables.
bool is_label_op(int op) {
  return op == OP_LABEL || op == OP_LABEL_END || op == OP_GOTO || op == OP_GOTO_END;
}

void scan_values(node* n, bool is_callee) {
  for (int guard = 0; n && guard < 100000; guard++) {
    if (is_label_op(n->op)) return;
    if (n->op == OP_ID && n->sym && is_function(n->sym) && !is_callee) note_function_value(n->sym);
    if (n->op == OP_ASSIGN && n->left && n->right &&
        (type_is_function_pointer(n->right->type) || type_is_function_pointer(n->left->type))) {
      cg_symbol* to = pointer_base(n->left);
      cg_symbol* from = pointer_base(n->right);
      if (to && from && !is_function(to)) pointer_flow(to, from);
    }
    for (uint32_t i = 0; n->operands && i < vec_size(n->operands); i++)
      scan_values(static_cast<node*>(vec_get(n->operands, i)), false);
    if (op_is_leaf(n->op)) return;
    if (op_is_binary(n->op)) scan_values(n->right, false);
    is_callee = n->op == OP_CALL;
    n = n->left;
  }
}

void arcs_of_call(cg_symbol* f, node* call) {
  node* callee = call->left;
  if (!callee) return;
  if (callee->op == OP_ID && callee->sym && !holds_pointers(callee->sym)) {
    add_call_arc(f, callee->sym, false);
    register_caller(callee->sym, f);
    return;
  }
  cg_symbol* p = pointer_base(callee);
  if (p && !holds_pointers(p)) {   // a function reached through its own address
    add_call_arc(f, p, true);
    register_caller(p, f);
    return;
  }
  if (p) {
    graph_record(p)->kind |= GK_CALLED_PTR;
    add_call_arc(f, p, false);
  }
  vec* targets = p && p->targets && vec_size(p->targets) ? p->targets : address_taken;
  if (targets && targets == address_taken) is_address_taken_called = true;
  for (uint32_t i = 0; targets && i < vec_size(targets); i++) {
    cg_symbol* t = static_cast<cg_symbol*>(vec_get(targets, i));
    if (p) add_call_arc(p, t, true);
    if (add_call_arc(f, t, true)) register_caller(t, f);
  }
}

node* arc_visitor(void* context, node* n, bool, bool, bool) {
  if (n->op == OP_CALL) arcs_of_call(static_cast<cg_func*>(context)->sym, n);
  return n;
}
}  // namespace

static void collect_values(cg_func* f) {
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) scan_values(static_cast<node*>(vec_get(f->stmts, i)), false);
}

void scan_arcs(cg_func* f) {
  pg.current = f;
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) {
    node* s = static_cast<node*>(vec_get(f->stmts, i));
    scan_values(s, false);
    tree_walk(WALK_NLR, f, s, arc_visitor);
  }
  pg.current = nullptr;
}

// ---- use counting ----------------------------------------------------------------

namespace {
void count_tree(node* n, bool is_used);

bool is_store(const node* n) { return (op_flags(n->op) & 0xC00C) == 0x8008; }

void count_symbol(cg_symbol* s) {
  if (pg.current) register_caller(s, pg.current->sym);
  s->use_count++;
  s->flags |= SF_USED;
}

// The destination of a store is written, not read: a variable only ever
// stored to is never read. The value of "x op= v" and "x++" is x's own,
// so such a store whose value is used reads its destination too.
void count_destination(node* d, bool is_read) {
  if (d && d->op == OP_BITFIELD) d = d->left;
  if (!d) return;
  if (d->op == OP_ID && d->sym) {
    d->sym->flags |= SF_ASSIGNED;
    if (is_read) count_symbol(d->sym);
    return;
  }
  if (d->op == OP_REG) return;
  count_tree(d, true);
}

// is_used: the value of n is used (false for a statement and for the left
// part of a sequence).
void count_tree(node* n, bool is_used) {
  for (int guard = 0; n && guard < 100000; guard++) {
    if (is_store(n)) {
      count_destination(n->left, is_used && n->op != OP_ASSIGN);
      n = n->right;
      is_used = true;
      continue;
    }
    if (n->op == OP_ID && n->sym) count_symbol(n->sym);
    for (uint32_t i = 0; n->operands && i < vec_size(n->operands); i++)
      count_tree(static_cast<node*>(vec_get(n->operands, i)), true);
    if (op_is_leaf(n->op)) return;
    if (n->op == OP_SEQ || n->op == OP_SEQ_CALL || n->op == OP_COMMA) {
      count_tree(n->left, false);
      n = n->right;
      continue;
    }
    if (op_is_binary(n->op)) count_tree(n->right, true);
    n = n->left;
    is_used = true;
  }
}
}  // namespace

void count_uses(cg_func* f) {
  pg.current = f;
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) count_tree(static_cast<node*>(vec_get(f->stmts, i)), false);
  pg.current = nullptr;
}

// ---- argument conflicts ----------------------------------------------------------------

void record_arg_conflict(cg_symbol* a, cg_symbol* b) {
  if (!a || !b) return;
  if (!pg.conflicts) pg.conflicts = vec_new();
  if ((a->flags & SF_NO_STORAGE) && !body_of(a)) return;
  if (b->targets && !is_function(b)) {
    for (uint32_t i = 0; i < vec_size(b->targets); i++)
      record_arg_conflict(a, static_cast<cg_symbol*>(vec_get(b->targets, i)));
    return;
  }
  if (a->targets && !is_function(a)) {
    for (uint32_t i = 0; i < vec_size(a->targets); i++)
      record_arg_conflict(static_cast<cg_symbol*>(vec_get(a->targets, i)), b);
    return;
  }
  if ((b->arg_partners && vec_find(b->arg_partners, a) >= 0) || (a->flags & SF_REENTRANT)) return;
  cg_graph* ga = graph_record(a);
  cg_graph* gb = graph_record(b);
  if (dag_reaches(ga->node, gb->node, ARC_CALL) || dag_reaches(gb->node, ga->node, ARC_CALL)) return;
  vec_push_unique(pg.conflicts, a);
  if (!a->arg_partners) a->arg_partners = vec_new();
  vec_push_unique(a->arg_partners, b);
  dag_add_arc(ga->node, gb->node, 1, ARC_CONFLICT);
}

bool arg_blocks_overlap(cg_symbol* a, cg_symbol* b, uint32_t offset) {
  for (uint32_t i = 0; pg.overlaps && i + 1 < vec_size(pg.overlaps); i += 2)
    if (vec_get(pg.overlaps, i) == a && vec_get(pg.overlaps, i + 1) == b) return true;
  uint32_t a_start = graph_record(a)->base + offset;
  uint32_t a_end = graph_record(a)->base + a->param_size;
  uint32_t b_base = graph_record(b)->base;
  uint32_t b_end = b_base + b->param_size;
  if (!(b_end > a_start && b_end < a_end && a_start != b_base)) return false;
  if (!pg.overlaps) pg.overlaps = vec_new();
  vec_push(pg.overlaps, a);
  vec_push(pg.overlaps, b);
  return true;
}

// ---- walks ----------------------------------------------------------------

static void visit_from(cg_symbol* start, int order, bool pointers_too, graph_visitor visit, void* context) {
  vec* nodes = dag_reachable(graph_record(start)->node, order, ARC_CALL);
  for (uint32_t i = 0; i < vec_size(nodes); i++) {
    dag_node* n = static_cast<dag_node*>(vec_get(nodes, i));
    cg_graph* g = record_of(n);
    if ((g->kind & GK_FUNCTION) || pointers_too) visit(g->sym, n->depth - 1, context);
  }
  vec_free(nodes);
}

void walk_call_graph(graph_visitor visit, int order, bool pointers_too, void* context) {
  if (pg.root) {
    pg.walk_mask = 1;
    visit_from(pg.root, order, pointers_too, visit, context);
  }
  for (uint32_t i = 0; pg.groups && i < vec_size(pg.groups); i++) {
    level_group* g = static_cast<level_group*>(vec_get(pg.groups, i));
    pg.walk_mask = 1u << g->level;
    for (uint32_t k = 0; k < vec_size(g->members); k++)
      visit_from(static_cast<cg_symbol*>(vec_get(g->members, k)), order, pointers_too, visit, context);
  }
  pg.walk_mask = 1;
}

// ---- the whole-program analysis ----------------------------------------------------------------

namespace {
vec* functions() { return rd.functions; }
cg_func* function_at(uint32_t i) { return static_cast<cg_func*>(vec_get(rd.functions, i)); }

// -Q a:b: an arc a calls b.
void option_edges() {
  for (uint32_t i = 0; i < vec_size(opt.edges); i++) {
    edge_option* e = static_cast<edge_option*>(vec_get(opt.edges, i));
    cg_symbol* a = sym_find_or_make(e->caller);
    cg_symbol* b = sym_find_or_make(e->callee);
    for (cg_symbol* s : {a, b})
      if (!body_of(s) && !is_function(s)) s->type = type_derive(TK_FUNCTION, base.v), s->kind = 'F';
    add_call_arc(a, b, false);
    register_caller(b, a);
  }
}

void option_call_sizes() {
  for (uint32_t i = 0; i < vec_size(opt.call_sizes); i++) {
    call_size_option* c = static_cast<call_size_option*>(vec_get(opt.call_sizes, i));
    cg_symbol* s = sym_find(c->name);
    if (!s) continue;
    for (int k = 0; k < 2; k++)
      if (s->call_sizes[k] < c->sizes[k]) s->call_sizes[k] = c->sizes[k];
  }
}

// Functions named from assembly text are entered from outside C.
void scan_asm_names(const char* text) {
  for (const char* p = text; *p; p++) {
    if (*p != '_' || (p > text && (isalnum((unsigned char)p[-1]) || p[-1] == '_'))) continue;
    const char* e = p;
    while (isalnum((unsigned char)*e) || *e == '_') e++;
    char* name = xstrndup(p, (size_t)(e - p));
    cg_symbol* s = strcmp(name, "_main") != 0 ? sym_find(name) : nullptr;
    if (s) {
      s->flags |= SF_FROM_ASM | SF_USED | SF_KEPT;
      if (body_of(s) && !(s->flags & SF_REPORTED) && !s->call_count) add_to_level_group(s);
    }
    free(name);
    p = e - 1;
  }
}

void asm_references() {
  for (uint32_t i = 0; i < vec_size(functions()); i++) {
    cg_func* f = function_at(i);
    for (uint32_t k = 0; k < vec_size(f->as_read); k++) {
      node* s = static_cast<node*>(vec_get(f->as_read, k));
      if (s->op == OP_ASM && s->text) scan_asm_names(s->text);
    }
  }
}

void initialiser_targets() {
  for (uint32_t i = 0; i < vec_size(rd.variables); i++) {
    cg_symbol* v = static_cast<cg_symbol*>(vec_get(rd.variables, i));
    for (uint32_t k = 0; k < vec_size(v->init_items); k++) {
      node* item = static_cast<node*>(vec_get(v->init_items, k));
      cg_symbol* f = pointer_base(item);
      if (f && is_function(f)) {
        pointer_target(v, f);
        note_function_value(f);
      } else if (f && f != v && type_is_function_pointer(item->type)) {
        pointer_flow(v, f);
      }
    }
  }
}

// ---- the leading statements of _main ----------------------------------------------------------------

// Until _main makes its first call, nothing but _main's own statements has
// run: interrupts are off until _main writes a special register, and no
// other function has been entered. An initialised variable that _main's
// leading straight-line assignments store whole before anything reads it
// (by name or through a pointer) never shows its initial value, so its
// initialiser is dropped and it joins the uninitialised class. The scan
// stops at the first statement that is not such an assignment: a call, a
// label or jump, assembly text, a store through a pointer, a write to a
// volatile or absolute object.
struct leading_scan {
  vec* assigned = nullptr;   // objects stored before any read
  vec* observed = nullptr;   // objects read before any store
  bool is_stopped = false;
};

bool is_outside_object(const cg_symbol* s) {
  return (s->flags & (SF_VOLATILE | SF_ABSOLUTE | SF_FROM_ASM | SF_NO_STORAGE)) ||
         (type_quals(s->type) & (Q_VOLATILE | Q_PERSISTENT));
}

// The reads of a stored value; false when the value does more than read
// variables and constants.
bool note_reads(leading_scan* scan, const node* n) {
  if (!n) return true;
  if (n->op == OP_CALL || n->op == OP_DEREF || n->op == OP_ASM || n->operands) return false;
  if (op_flags(n->op) & OPF_EFFECT) return false;
  if (n->op == OP_ID && n->sym) {
    if (is_outside_object(n->sym)) return false;
    if (vec_find(scan->assigned, n->sym) < 0) vec_push_unique(scan->observed, n->sym);
    return true;
  }
  if (n->op == OP_ADDR && n->left && n->left->op == OP_ID) return true;   // an address reads nothing
  if (op_is_leaf(n->op)) return true;
  return note_reads(scan, n->left) && (!op_is_binary(n->op) || note_reads(scan, n->right));
}

bool is_scalar(cg_type* t) {
  t = type_strip(t);
  return t && (t->kind == TK_BASE || t->kind == TK_POINTER || t->kind == TK_ENUM);
}

void scan_leading_statement(leading_scan* scan, const node* s) {
  if (s->op == OP_LABEL && s->left && s->left->op == OP_ID) return;   // the function's own entry label
  if (s->op != OP_ASSIGN || !s->left || s->left->op != OP_ID || !s->left->sym || is_outside_object(s->left->sym) ||
      !note_reads(scan, s->right)) {
    scan->is_stopped = true;
    return;
  }
  cg_symbol* v = s->left->sym;
  if (vec_find(scan->observed, v) < 0 && is_scalar(v->type)) vec_push_unique(scan->assigned, v);
}

void scan_main_leading_statements() {
  cg_func* f = body_of(pg.root);
  if (!f) return;
  leading_scan scan{vec_new(), vec_new(), false};
  for (uint32_t i = 0; i < vec_size(f->stmts) && !scan.is_stopped; i++)
    scan_leading_statement(&scan, static_cast<node*>(vec_get(f->stmts, i)));
  vec* moved = vec_new();
  for (uint32_t i = 0; i < vec_size(scan.assigned); i++) {
    cg_symbol* v = static_cast<cg_symbol*>(vec_get(scan.assigned, i));
    if (v->storage >= SC_EXTERN && v->init_layout && !(type_quals(v->type) & Q_CONST) && !is_root_name(v->name))
      vec_push(moved, v);
  }
  drop_initialisers(moved);
  vec_free(moved);
  vec_free(scan.assigned);
  vec_free(scan.observed);
}

}  // namespace

// A pointer and its targets are all reentrant or all not.
bool match_reentrancy() {
  bool changed = false;
  for (bool again = true; again;) {
    again = false;
    for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++) {
      cg_graph* g = static_cast<cg_graph*>(vec_get(pg.records, i));
      cg_symbol* p = g->sym;
      if (!(g->kind & GK_POINTER) || !p->targets) continue;
      for (uint32_t k = 0; k < vec_size(p->targets); k++) {
        cg_symbol* t = static_cast<cg_symbol*>(vec_get(p->targets, k));
        if (((p->flags ^ t->flags) & SF_REENTRANT) == 0) continue;
        p->flags |= SF_REENTRANT;
        t->flags |= SF_REENTRANT;
        again = changed = true;
      }
    }
  }
  return changed;
}

namespace {

void report_recursion(cg_symbol* s, uint32_t, void*) {
  cg_graph* g = graph_record(s);
  if (!(g->node->flags & DAG_CYCLE) || !(g->kind & GK_FUNCTION) || (s->flags & SF_REPORTED)) return;
  s->flags |= SF_REPORTED;
  at_symbol(s);
  msg_report(MSG_RECURSIVE, s->name);
}

void complete_graph() {
  for (int pass = 0; pass < 1000; pass++) {
    bool changed = pointer_closure();
    for (uint32_t i = 0; i < vec_size(functions()); i++) scan_arcs(function_at(i));
    uint32_t arcs_before = 0;
    for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++)
      arcs_before += vec_size(static_cast<cg_graph*>(vec_get(pg.records, i))->node->arcs);
    changed |= match_reentrancy();
    for (uint32_t i = 0; i < vec_size(functions()); i++) scan_arcs(function_at(i));
    uint32_t arcs_after = 0;
    for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++)
      arcs_after += vec_size(static_cast<cg_graph*>(vec_get(pg.records, i))->node->arcs);
    if (!changed && arcs_after == arcs_before) break;
  }
  walk_call_graph(report_recursion, 1, false, nullptr);
}

void count_visit(cg_symbol* s, uint32_t, void*) { s->call_count++; }

void never_called() {
  for (uint32_t i = 0; i < vec_size(functions()); i++) {
    cg_func* f = function_at(i);
    if (f->sym->call_count) {
      count_uses(f);
    } else if (!opt.is_feature_run && !(f->sym->flags & SF_NO_WARNING)) {
      at_symbol(f->sym);
      msg_report(MSG_NEVER_CALLED, f->sym->name);
    }
  }
}

bool is_kept(const cg_symbol* s) {
  if (s->flags & (SF_KEPT | SF_VOLATILE | SF_ABSOLUTE | SF_FROM_ASM | SF_NO_STORAGE | SF_MADE | SF_ADDRESS_TAKEN))
    return true;
  if (type_quals(s->type) & (Q_VOLATILE | Q_PERSISTENT)) return true;
  return is_root_name(s->name);
}

// Stores to variables that are assigned and never read are dropped when
// the functions are lowered again.
void mark_never_read(vec* list) {
  for (uint32_t i = 0; i < vec_size(list); i++) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(list, i));
    if ((s->flags & SF_ASSIGNED) && s->use_count == 0 && !is_kept(s)) s->flags |= SF_NEVER_READ;
  }
}

void count_initialisers() {
  pg.current = nullptr;
  for (int c = 0; c < DC_COUNT; c++)
    for (uint32_t i = 0; i < vec_size(rd.classes[c]); i++)
      static_cast<cg_symbol*>(vec_get(rd.classes[c], i))->use_count = 0;
  for (uint32_t i = 0; i < vec_size(rd.variables); i++) {
    cg_symbol* v = static_cast<cg_symbol*>(vec_get(rd.variables, i));
    for (uint32_t k = 0; k < vec_size(v->init_items); k++) {
      count_tree(static_cast<node*>(vec_get(v->init_items, k)), true);
    }
  }
}

// Variables with no use are swept (and reported); parameters are only reported.
void sweep_unused(vec* list, bool remove) {
  for (uint32_t i = 0; i < vec_size(list);) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(list, i));
    if (s->use_count == 0 && !is_kept(s)) {
      s->flags |= SF_UNUSED;
      if (!(s->flags & SF_NO_WARNING) && !(s->owner && (s->owner->flags & SF_NO_WARNING))) {
        at_symbol(s);
        msg_report(MSG_NOT_USED, s->name);
      }
      if (remove) {
        vec_remove_at(list, i);
        continue;
      }
    }
    i++;
  }
}

void depth_visit(cg_symbol* s, uint32_t depth, void* context) {
  level_group* g = static_cast<level_group*>(context);
  if (pg.walk_mask == 1) {
    if (s->main_depth < depth) s->main_depth = depth;
    if (pg.main_depth < depth) pg.main_depth = depth;
  } else if (g) {
    if (s->level_depth < depth) s->level_depth = depth;
    if (g->depth < depth + 1) g->depth = depth + 1;
  }
}

void call_depths() {
  if (pg.root) {
    pg.walk_mask = 1;
    visit_from(pg.root, 1, false, depth_visit, nullptr);
  }
  for (uint32_t i = 0; pg.groups && i < vec_size(pg.groups); i++) {
    level_group* g = static_cast<level_group*>(vec_get(pg.groups, i));
    pg.walk_mask = 1u << g->level;
    for (uint32_t k = 0; k < vec_size(g->members); k++)
      visit_from(static_cast<cg_symbol*>(vec_get(g->members, k)), 1, false, depth_visit, g);
    if (pg.level_depth < g->depth) pg.level_depth = g->depth;
  }
  pg.walk_mask = 1;
}
}  // namespace

bool program_analyse() {
  cg_symbol* main_sym = sym_find("_main");
  pg.root = body_of(main_sym) ? main_sym : nullptr;
  if (!pg.root && opt.is_feature_run) return false;
  if (!pg.groups) pg.groups = vec_new();
  if (pg.root) {
    graph_record(pg.root);
    if (rd.is_main_exit) pg.root->call_count = 1;
  }
  option_edges();                                   // -Q arcs
  option_call_sizes();                              // -N sizes
  pg.phase = 1;
  for (uint32_t i = 0; i < vec_size(functions()); i++) {   // lower every function
    lower_function(function_at(i));
    collect_values(function_at(i));                 // function addresses stored into pointers
  }
  initialiser_targets();                            // function addresses in initialisers
  asm_references();                                 // names used from assembly
  scan_main_leading_statements();                   // initial values _main overwrites unseen
  complete_graph();                                 // arcs, pointers, reentrancy, recursion
  for (uint32_t i = 0; i < vec_size(functions()); i++) pt_scan_function(function_at(i));
  pt_scan_program();                                // data pointers: initialisers, outside values
  pt_solve();
  pt_finish();                                      // classes, sizes and letters of pointers
  pg.is_complete = true;
  for (uint32_t i = 0; i < vec_size(functions()); i++) function_at(i)->sym->call_count = 0;
  walk_call_graph(count_visit, 1, false, nullptr);  // roots each function is reached from
  pg.phase = 2;
  never_called();                                   // 520, and uses of reachable bodies
  if (opt.is_feature_run) return false;
  for (int c = 0; c < DC_COUNT; c++) mark_never_read(rd.classes[c]);
  for (uint32_t i = 0; i < vec_size(functions()); i++) mark_never_read(function_at(i)->sym->autos);
  count_initialisers();
  lc.uses_known = true;
  lc.is_relowering = true;
  for (uint32_t i = 0; i < vec_size(functions()); i++) {   // reachable functions lowered again
    cg_func* f = function_at(i);
    if (!f->sym->call_count) continue;
    for (uint32_t k = 0; k < vec_size(f->sym->autos); k++) static_cast<cg_symbol*>(vec_get(f->sym->autos, k))->use_count = 0;
    for (uint32_t k = 0; k < vec_size(f->sym->params); k++) static_cast<cg_symbol*>(vec_get(f->sym->params, k))->use_count = 0;
    lower_function(f);
    count_uses(f);
  }
  lc.uses_known = false;
  lc.is_relowering = false;
  for (uint32_t i = 0; i < vec_size(opt.roots); i++) {   // -B counts
    root_option* r = static_cast<root_option*>(vec_get(opt.roots, i));
    cg_symbol* s = sym_find(r->name);
    if (s) s->call_count = (uint16_t)(s->call_count + r->count);
  }
  for (int c = 0; c < DC_COUNT; c++) sweep_unused(rd.classes[c], true);
  for (uint32_t i = 0; i < vec_size(functions()); i++) {
    cg_symbol* f = function_at(i)->sym;
    if (!f->call_count) continue;
    sweep_unused(f->params, false);
    sweep_unused(f->autos, true);
  }
  call_depths();
  return true;
}

// ---- alignment groups ----------------------------------------------------------------

uint32_t parameter_block_size(const cg_symbol* f) {
  uint32_t size = f->param_size > f->call_sizes[1] ? f->param_size : f->call_sizes[1];
  cg_type* ft = type_strip(f->type);
  uint32_t result = ft && ft->kind == TK_FUNCTION ? type_size(ft->sub) : 0;
  return result >= 2 && result > size ? result : size;
}

void fnalign_chain(FILE* out, vec* names) {
  const char* remembered = nullptr;
  int line = 0;   // characters on the open line; 0 when none is open
  for (uint32_t i = 0; i < vec_size(names); i++) {
    const char* name = static_cast<const char*>(vec_get(names, i));
    if (!remembered) {
      remembered = name;
      continue;
    }
    if (line == 0) line = fprintf(out, "\tFNALIGN\t%s", remembered);
    line += fprintf(out, ",%s", name);
    if (line > 128) {
      fputc('\n', out);
      line = 0;
      remembered = name;
    }
  }
  if (line > 0) fputc('\n', out);
}

namespace {
// Members of a target group whose parameter blocks take part in alignment.
vec* qualifying_members(vec* targets) {
  vec* names = vec_new();
  for (uint32_t i = 0; i < vec_size(targets); i++) {
    cg_symbol* f = static_cast<cg_symbol*>(vec_get(targets, i));
    if (f->call_count && is_function(f) && !(f->flags & (SF_EXEMPT | SF_REENTRANT)) && parameter_block_size(f))
      vec_push(names, const_cast<char*>(f->asm_name ? f->asm_name : f->name));
  }
  return names;
}

void align_group(FILE* out, vec* targets) {
  if (vec_size(targets) < 2) return;
  vec* names = qualifying_members(targets);
  fnalign_chain(out, names);
  vec_free(names);
}
}  // namespace

void write_alignment_groups(FILE* out) {
  for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++) {
    cg_graph* g = static_cast<cg_graph*>(vec_get(pg.records, i));
    if ((g->kind & GK_POINTER) && !(g->sym->flags & SF_UNUSED)) align_group(out, g->sym->targets);
  }
  if (is_address_taken_called) align_group(out, address_taken);
}

void program_reset() {
  for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++) {
    cg_graph* g = static_cast<cg_graph*>(vec_get(pg.records, i));
    if (g->same_name) vec_free(g->same_name);
    g->sym->graph = nullptr;
    free(g);
  }
  for (uint32_t i = 0; pg.groups && i < vec_size(pg.groups); i++) {
    level_group* g = static_cast<level_group*>(vec_get(pg.groups, i));
    vec_free(g->members);
    free(g->text);
    free(g);
  }
  if (pg.records) vec_free(pg.records);
  if (pg.groups) vec_free(pg.groups);
  for (vec* v : {pg.bodiless, pg.conflicts, pg.overlaps})
    if (v) vec_free(v);
  if (pg.by_asm_name) {
    vec* keys = hash_keys(pg.by_asm_name);
    hash_free(pg.by_asm_name);
    for (uint32_t i = 0; i < vec_size(keys); i++) free(vec_get(keys, i));
    vec_free(keys);
  }
  dag_free(pg.universe);
  if (address_taken) vec_clear(address_taken);
  is_address_taken_called = false;
  pointer_reset();
  pt_reset();
  pg = program_graph{};
}

// ---- the dump ----------------------------------------------------------------

static void dump_names(FILE* out, const char* label, vec* v) {
  if (!vec_size(v)) return;
  fprintf(out, " %s", label);
  for (uint32_t i = 0; i < vec_size(v); i++) fprintf(out, " %s", static_cast<cg_symbol*>(vec_get(v, i))->name);
}

void dump_call_graph(FILE* out) {
  fprintf(out, "callgraph root %s\n", pg.root ? pg.root->name : "-");
  for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++) {
    cg_graph* g = static_cast<cg_graph*>(vec_get(pg.records, i));
    cg_symbol* s = g->sym;
    fprintf(out, "cg %s %s count %u", g->kind & GK_FUNCTION ? "function" : "pointer", s->name, s->call_count);
    if (g->kind & GK_FUNCTION) fprintf(out, " depth %u/%u", s->main_depth, s->level_depth);
    if (g->kind & GK_CALLED_PTR) fputs(" via-pointer", out);
    if (s->flags & SF_REENTRANT) fputs(" reentrant", out);
    if (s->flags & SF_ADDRESS_TAKEN) fputs(" address-taken", out);
    if (!body_of(s) && (g->kind & GK_FUNCTION)) fputs(" no-body", out);
    if (g->node->flags & DAG_CYCLE) fputs(" cycle", out);
    fputs(" calls", out);
    for (uint32_t k = 0; k < vec_size(g->node->arcs); k++) {
      dag_arc* a = static_cast<dag_arc*>(vec_get(g->node->arcs, k));
      if (a->mask == ARC_CALL) fprintf(out, " %s", record_of(a->target)->sym->name);
    }
    dump_names(out, "targets", g->kind & GK_POINTER ? s->targets : nullptr);
    dump_names(out, "conflicts", s->arg_partners);
    fputc('\n', out);
  }
  for (uint32_t i = 0; pg.groups && i < vec_size(pg.groups); i++) {
    level_group* g = static_cast<level_group*>(vec_get(pg.groups, i));
    fprintf(out, "cg group %d %s depth %u", g->level, g->text, g->depth);
    dump_names(out, "members", g->members);
    fputc('\n', out);
  }
  fprintf(out, "cg depths main %u levels %u\n", pg.main_depth, pg.level_depth);
  write_alignment_groups(out);
}
