// The call graph. Every function and every function pointer has a record
// and a node in one dependency-graph universe; symbols that share an
// assembler name share a node. Calls add arcs with mask 1, which every walk
// follows; argument conflicts add arcs with mask 2, which walks skip.
// Interrupt functions and functions entered from outside C form level
// groups, each walked like _main. The whole-program analysis below lowers
// every function, completes the graph (function pointers included), counts
// uses and reports functions never called (520), recursion (1089) and
// variables never used (1090).
#include "coriant.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

program_graph pg;

namespace {
uint32_t name_hash(const void* key) {
  uint32_t h = 0;
  for (const unsigned char* p = (const unsigned char*)key; *p; p++) h = *p + 2 * h;
  return h;
}
int name_compare(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

// A symbol that holds function addresses: a pointer, an array or a
// structure; anything else named in a call is a function, declared or not.
bool holds_pointers(const cg_symbol* s) {
  cg_type* t = type_strip(s->type);
  return t && (t->kind == TK_POINTER || t->kind == TK_ARRAY || t->kind == TK_STRUCT);
}

cg_graph* record_of(dag_node* n) { return static_cast<cg_graph*>(n->value); }

}  // namespace

cg_func* body_of(const cg_symbol* s) { return s && (s->flags & SF_HAS_BODY) ? s->func : nullptr; }

void at_symbol(const cg_symbol* s) {
  static int32_t line;
  line = s->line;
  msg_set_position(s->file ? s->file : "", &line, nullptr, nullptr);
}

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
  bool is_interrupt = (function_quals(f->type) & Q_INTERRUPT) != 0;
  // Without a level pragma the high priority takes level 1 and the low priority level 2: the high
  // one interrupts the low one, so the two must not share the copies of what both call.
  bool is_low = is_interrupt && (function_quals(f->type) & Q_LOW_PRIORITY) != 0;
  if (m == 1) m = is_low ? 4 : 2;
  m &= ~1u;
  if (m & (m - 1)) {
    at_symbol(f);
    msg_report(MSG_ONE_LEVEL, sym_user_name(f));
  }
  int level = 0;
  while (!((m >> level) & 1)) level++;
  if (level > 2 && is_interrupt) {
    at_symbol(f);
    msg_report(MSG_LEVEL_TOO_HIGH, sym_user_name(f), 2);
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

bool is_root_name(const char* name) {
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

// A function used as a value: a target of calls through pointers whose
// own targets are unknown.
void note_function_value(cg_symbol* f) {
  if (!pg.address_taken) pg.address_taken = vec_new();
  f->flags |= SF_ADDRESS_TAKEN;
  vec_push_unique(pg.address_taken, f);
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
  if (!callee->callers) callee->callers = vec_new_sized(2);   // most symbols have one or two
  if (vec_find(callee->callers, caller) >= 0) return;
  vec_push(callee->callers, caller);
}

namespace {

// Function designators used as values, and function-pointer values stored
// into variables.
bool is_label_op(int op) {
  return op == OP_LABEL || op == OP_LABEL_END || op == OP_GOTO || op == OP_GOTO_END;
}

// A structure (or array) with a function pointer among its members: copying it
// copies the pointer's targets.
bool holds_function_pointer(cg_type* t, int depth) {
  t = type_strip(t);
  if (!t || depth > 16) return false;
  if (type_is_function_pointer(t)) return true;
  if (t->kind == TK_ARRAY) return holds_function_pointer(t->sub, depth + 1);
  if (t->kind != TK_STRUCT || !t->st) return false;
  for (uint32_t i = 0; t->st->members && i < vec_size(t->st->members); i++)
    if (holds_function_pointer(static_cast<cg_symbol*>(vec_get(t->st->members, i))->type, depth + 1)) return true;
  return false;
}

void scan_values(node* n, bool is_callee) {
  for (int guard = 0; n && guard < 100000; guard++) {
    if (is_label_op(n->op)) return;
    if (n->op == OP_ID && n->sym && is_function(n->sym) && !is_callee) note_function_value(n->sym);
    if (n->op == OP_ASSIGN && n->left && n->right &&
        (type_is_function_pointer(n->right->type) || type_is_function_pointer(n->left->type) ||
         holds_function_pointer(n->left->type, 0))) {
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

// The nodes a call reaches, as arcs_of_call adds them: the callee, or the
// pointer called through and its targets (every function whose address is
// taken, where its targets are unknown).
void call_targets(node* call, vec* out) {
  node* callee = call->left;
  if (!callee) return;
  if (callee->op == OP_ID && is_delay_builtin(callee->sym)) return;
  if (callee->op == OP_ID && callee->sym && !holds_pointers(callee->sym)) {
    vec_push_unique(out, graph_record(callee->sym)->node);
    return;
  }
  cg_symbol* p = pointer_base(callee);
  if (p) vec_push_unique(out, graph_record(p)->node);
  if (p && !holds_pointers(p)) return;
  vec* targets = p && p->targets && vec_size(p->targets) ? p->targets : pg.address_taken;
  for (uint32_t i = 0; targets && i < vec_size(targets); i++)
    vec_push_unique(out, graph_record(static_cast<cg_symbol*>(vec_get(targets, i)))->node);
}

void arcs_of_call(cg_symbol* f, node* call) {
  node* callee = call->left;
  if (!callee) return;
  if (callee->op == OP_ID && is_delay_builtin(callee->sym)) return;   // in-line code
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
  vec* targets = p && p->targets && vec_size(p->targets) ? p->targets : pg.address_taken;
  if (targets && targets == pg.address_taken) pg.is_address_taken_called = true;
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

node* kept_call_visitor(void* context, node* n, bool, bool, bool) {
  if (n->op == OP_CALL) call_targets(n, static_cast<vec*>(context));
  return n;
}

// ---- statements no path reaches ----------------------------------------------------------------

// An arc a -Q option asked for, from the caller of record g to node to.
bool is_option_edge(const cg_graph* g, const dag_node* to) {
  for (uint32_t i = 0; i < vec_size(opt.edges); i++) {
    edge_option* e = static_cast<edge_option*>(vec_get(opt.edges, i));
    cg_symbol* a = sym_find(e->caller);
    cg_symbol* b = sym_find(e->callee);
    if (a && b && a->graph && b->graph && static_cast<cg_graph*>(a->graph)->node == g->node &&
        static_cast<cg_graph*>(b->graph)->node == to)
      return true;
  }
  return false;
}

bool is_jump(const node* s) {
  return s && (s->op == OP_CASE || s->op == OP_GOTO || s->op == OP_GOTO_END || s->op == OP_SWITCH);
}

int32_t label_at(const node* s) {
  return s && (s->op == OP_LABEL || s->op == OP_LABEL_END) && s->left && s->left->op == OP_CONST ? s->left->value
                                                                                                : INT32_MIN;
}

// The labels a jump may go to, by number.
void jump_labels(const node* s, vec* out) {
  const node* leaf = s->op == OP_CASE ? s->right : s->left;
  if (s->op == OP_SWITCH) {
    const node* n = s->right;
    for (; n && n->op == OP_COMMA; n = n->right)
      if (n->left && n->left->op == OP_CASE && n->left->right && n->left->right->op == OP_CONST)
        vec_push(out, (void*)(intptr_t)n->left->right->value);
    leaf = n;
  }
  if (leaf && leaf->op == OP_CONST) vec_push(out, (void*)(intptr_t)leaf->value);
}

// The jumps of a statement (a sequence may hold some, as the flow graph
// takes it apart), and whether the code after it is reached from its end.
bool statement_jumps(const node* s, vec* out) {
  for (int guard = 0; s && s->op == OP_SEQ && guard < 10000; guard++) {
    statement_jumps(s->left, out);
    s = s->right;
  }
  if (is_jump(s)) jump_labels(s, out);
  return !s || (s->op != OP_GOTO && s->op != OP_GOTO_END && s->op != OP_SWITCH && s->op != OP_LABEL_END);
}

// The statement of each label of f, by number (its index + 1: 0 is no statement).
hash_table* label_statements(cg_func* f) {
  uint32_t n = vec_size(f->stmts), n_labels = 0;
  for (uint32_t i = 0; i < n; i++) n_labels += label_at(static_cast<node*>(vec_get(f->stmts, i))) != INT32_MIN;
  hash_table* by_label = hash_new(n_labels + 1, nullptr, nullptr);
  for (uint32_t i = 0; i < n; i++) {
    int32_t l = label_at(static_cast<node*>(vec_get(f->stmts, i)));
    if (l != INT32_MIN) hash_insert(by_label, (void*)(intptr_t)l, (void*)(uintptr_t)(i + 1));
  }
  return by_label;
}

// Which of the function's statements a path from its start reaches, as the
// flow graph of its blocks will find: one flag per statement. Assembly
// counts as reached (it may be entered by name).
bool* reached_statements(cg_func* f) {
  uint32_t n = vec_size(f->stmts);
  bool* is_reached = static_cast<bool*>(xalloc((n ? n : 1) * sizeof(bool)));
  for (uint32_t i = 0; i < n; i++) is_reached[i] = false;
  hash_table* by_label = label_statements(f);
  vec* work = vec_new();
  vec* targets = vec_new();
  for (uint32_t i = 0; i < n; i++)
    if (i == 0 || static_cast<node*>(vec_get(f->stmts, i))->op == OP_ASM) {
      is_reached[i] = true;
      vec_push(work, (void*)(uintptr_t)i);
    }
  while (vec_size(work)) {
    uint32_t i = (uint32_t)(uintptr_t)vec_pop(work);
    vec_clear(targets);
    bool falls_through = statement_jumps(static_cast<node*>(vec_get(f->stmts, i)), targets);
    if (falls_through && i + 1 < n && !is_reached[i + 1]) {
      is_reached[i + 1] = true;
      vec_push(work, (void*)(uintptr_t)(i + 1));
    }
    for (uint32_t k = 0; k < vec_size(targets); k++) {
      uintptr_t at = (uintptr_t)hash_lookup(by_label, vec_get(targets, k));
      if (!at || is_reached[at - 1]) continue;
      is_reached[at - 1] = true;
      vec_push(work, (void*)(at - 1));
    }
  }
  vec_free(targets);
  vec_free(work);
  hash_free(by_label);
  return is_reached;
}
}  // namespace

void collect_values(cg_func* f) {
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) scan_values(static_cast<node*>(vec_get(f->stmts, i)), false);
}

void scan_arcs(cg_func* f) {
  pg.current = f;
  func_open_stmts(f);
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) {
    node* s = static_cast<node*>(vec_get(f->stmts, i));
    scan_values(s, false);
    tree_walk(WALK_NLR, f, s, arc_visitor);
  }
  func_close_stmts(f);
  pg.current = nullptr;
}

// The calls of a function's second lowering, from the statements a path
// reaches: the arcs its first lowering added to nodes none of them reaches
// go once every function is lowered again (drop_unkept_calls).
void note_kept_calls(cg_func* f) {
  cg_graph* g = static_cast<cg_graph*>(graph_record(f->sym)->node->value);
  if (!g->kept_calls) g->kept_calls = vec_new();
  g->is_relowered = true;
  bool* is_reached = reached_statements(f);
  for (uint32_t i = 0; i < vec_size(f->stmts); i++)
    if (is_reached[i]) tree_walk(WALK_NLR, g->kept_calls, static_cast<node*>(vec_get(f->stmts, i)), kept_call_visitor);
  free(is_reached);
}

// A call that only the second lowering dropped (a branch it folded with the
// whole program's knowledge) left its callee in the graph, and the callee's
// code was written though nothing called it. Arcs from -Q options stay.
// Returns whether any arc went.
bool drop_unkept_calls() {
  bool any = false;
  for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++) {
    cg_graph* g = static_cast<cg_graph*>(vec_get(pg.records, i));
    if (!g->is_relowered || g->node->value != g) continue;
    for (uint32_t k = 0; k < vec_size(g->node->arcs);) {
      dag_arc* a = static_cast<dag_arc*>(vec_get(g->node->arcs, k));
      if (a->mask != ARC_CALL || vec_find(g->kept_calls, a->target) >= 0 || is_option_edge(g, a->target)) {
        k++;
        continue;
      }
      dag_remove_arcs(g->node, a->target, ARC_CALL);
      any = true;
    }
  }
  return any;
}

// ---- argument conflicts ----------------------------------------------------------------

static void record_arg_conflict(cg_symbol* a, cg_symbol* b) {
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

void visit_from(cg_symbol* start, int order, bool pointers_too, graph_visitor visit, void* context) {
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

void program_reset() {
  for (uint32_t i = 0; pg.records && i < vec_size(pg.records); i++) {
    cg_graph* g = static_cast<cg_graph*>(vec_get(pg.records, i));
    if (g->same_name) vec_free(g->same_name);
    if (g->kept_calls) vec_free(g->kept_calls);
    if (g->shared_autos) vec_free(g->shared_autos);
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
  for (vec* v : {pg.bodiless, pg.conflicts, pg.overlaps, pg.address_taken})
    if (v) vec_free(v);
  if (pg.by_asm_name) {
    vec* keys = hash_keys(pg.by_asm_name);
    hash_free(pg.by_asm_name);
    for (uint32_t i = 0; i < vec_size(keys); i++) free(vec_get(keys, i));
    vec_free(keys);
  }
  dag_free(pg.universe);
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
