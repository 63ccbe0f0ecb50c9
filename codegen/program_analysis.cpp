// The whole-program analysis: every function is lowered, the call graph is
// completed from _main, the level groups and the -Q options (function
// pointers included), uses are counted, and functions never called (520),
// recursion (1089) and variables never used (1090) are reported.
#include "coriant.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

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

static void count_uses(cg_func* f) {
  pg.current = f;
  func_open_stmts(f);
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) count_tree(static_cast<node*>(vec_get(f->stmts, i)), false);
  func_close_stmts(f);
  pg.current = nullptr;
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
    func_unpack_as_read(f);
    for (uint32_t k = 0; k < vec_size(f->as_read); k++) {
      node* s = static_cast<node*>(vec_get(f->as_read, k));
      if (s->op == OP_ASM && s->text) scan_asm_names(s->text);
    }
    func_drop_unpacked(f);
  }
}

// Objects whose address the program takes, flagged before any function is lowered: a known value
// takes the place of a read only while no address of the object is taken (tree_make.cpp), and the
// call graph is made from the first lowering while the code is written from the second. A read
// lowered before the `&k` that flags k (in a function lowered earlier, or earlier in the same one)
// had k's value in the first lowering and not in the second, so the calls under `k || f()` were
// missing from the graph while the code made them: the callee's code was never written (the
// linker's 500). Functions keep being flagged as the lowering meets their address.
void mark_taken_addresses(node* n) {
  for (int guard = 0; n && guard < 100000; guard++) {
    if (n->op == OP_ADDR && n->left && n->left->op == OP_ID && n->left->sym && !is_function(n->left->sym))
      n->left->sym->flags |= SF_ADDRESS_TAKEN;
    for (uint32_t i = 0; n->operands && i < vec_size(n->operands); i++)
      mark_taken_addresses(static_cast<node*>(vec_get(n->operands, i)));
    if (op_is_leaf(n->op)) return;
    if (op_is_binary(n->op)) mark_taken_addresses(n->right);
    n = n->left;
  }
}

void taken_addresses() {
  for (uint32_t i = 0; i < vec_size(functions()); i++) {
    cg_func* f = function_at(i);
    func_unpack_as_read(f);
    for (uint32_t k = 0; f->as_read && k < vec_size(f->as_read); k++)
      mark_taken_addresses(static_cast<node*>(vec_get(f->as_read, k)));
    func_drop_unpacked(f);   // made again by the lowering: not every function's nodes at once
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
  msg_report(MSG_RECURSIVE, sym_user_name(s));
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
      msg_report(MSG_NEVER_CALLED, sym_user_name(f->sym));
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
// A variable whose stores were kept (it was read when they were lowered, and
// only the second lowering dropped its reads, e.g. `v` in `e = v == 1` with
// `e` never read) keeps its storage: the stores still name it.

void sweep_unused(vec* list, bool remove) {
  for (uint32_t i = 0; i < vec_size(list);) {
    cg_symbol* s = static_cast<cg_symbol*>(vec_get(list, i));
    bool is_stored = (s->flags & SF_ASSIGNED) && !(s->flags & SF_NEVER_READ);
    if (s->use_count == 0 && !is_kept(s) && !is_stored) {
      s->flags |= SF_UNUSED;
      // Reported by its C name where the program never reads it (not where
      // its known value took the place of every read).
      if (!(s->flags & (SF_NO_WARNING | SF_MADE)) && !(s->decl_flags & DF_READ) &&
          !(s->owner && (s->owner->flags & SF_NO_WARNING))) {
        at_symbol(s);
        msg_report(MSG_NOT_USED, sym_user_name(s));
      }
      // A variable whose last read went with a store the second lowering
      // dropped (`x = p - big;`, x never read) is still stored to: it keeps
      // its storage.
      bool is_stored = (s->flags & SF_ASSIGNED) && !(s->flags & SF_NEVER_READ);
      if (remove && !is_stored) {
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
  taken_addresses();                                // before any known value takes a read's place
  for (uint32_t i = 0; i < vec_size(functions()); i++) {   // lower every function
    func_unpack_as_read(function_at(i));
    lowering_context lowering(function_at(i), 1);
    lower_function(&lowering);
    func_rewrite(&lowering);                        // run-time routine calls before the arcs
    collect_values(function_at(i));                 // function addresses stored into pointers
    func_pack_as_read(function_at(i));              // kept packed until the second lowering
    func_pack_stmts(function_at(i));                // packed between the passes that read them
  }
  node_pool_trim();                                 // the slabs of the largest lowering go
  initialiser_targets();                            // function addresses in initialisers
  asm_references();                                 // names used from assembly
  scan_main_leading_statements();                   // initial values _main overwrites unseen
  complete_graph();                                 // arcs, pointers, reentrancy, recursion
  move_large_autos();                               // autos a bank cannot hold leave the compiled stack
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
  for (uint32_t i = 0; i < vec_size(functions()); i++) {   // reachable functions lowered again
    cg_func* f = function_at(i);
    if (!f->sym->call_count) continue;
    for (uint32_t k = 0; k < vec_size(f->sym->autos); k++) static_cast<cg_symbol*>(vec_get(f->sym->autos, k))->use_count = 0;
    for (uint32_t k = 0; k < vec_size(f->sym->params); k++) static_cast<cg_symbol*>(vec_get(f->sym->params, k))->use_count = 0;
    func_unpack_as_read(f);
    lowering_context lowering(f, 2);                // uses known, messages given in the first
    lower_function(&lowering);
    func_rewrite(&lowering);
    note_kept_calls(f);
    count_uses(f);
    func_drop_unpacked(f);
    func_pack_stmts(f);                             // packed until its code is written
  }
  if (drop_unkept_calls()) {                        // the functions written: those the kept code reaches
    for (uint32_t i = 0; i < vec_size(functions()); i++) function_at(i)->sym->call_count = 0;
    walk_call_graph(count_visit, 1, false, nullptr);
  }
  for (uint32_t i = 0; i < vec_size(functions()); i++) func_forget_as_read(function_at(i));   // no lowering follows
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
  node_pool_trim();                                 // and those of the second lowering
  return true;
}
