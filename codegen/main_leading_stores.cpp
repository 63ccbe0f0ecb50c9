// The leading statements of _main. Until _main makes its first call, nothing
// but _main's own statements has run, so an initialised variable that they
// store whole before anything reads it never shows its initial value.
#include "coriant.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "msg.h"
#include "msg_numbers.h"
#include "xalloc.h"

// Until _main makes its first call, nothing but _main's own statements has
// run: interrupts are off until _main writes a special register, and no
// other function has been entered. An initialised variable that _main's
// leading straight-line assignments store whole before anything reads it
// (by name or through a pointer) never shows its initial value, so its
// initialiser is dropped and it joins the uninitialised class. The scan
// stops at the first statement that is not such an assignment: a call, a
// label or jump, assembly text, a store through a pointer, a write to a
// volatile or absolute object.
namespace {
struct leading_scan {
  vec* assigned = nullptr;   // objects stored before any read
  vec* observed = nullptr;   // objects read before any store
  bool is_stopped = false;
};
}  // namespace

static bool is_outside_object(const cg_symbol* s) {
  return (s->flags & (SF_VOLATILE | SF_ABSOLUTE | SF_FROM_ASM | SF_NO_STORAGE)) ||
         (type_quals(s->type) & (Q_VOLATILE | Q_PERSISTENT));
}

// The reads of a stored value; false when the value does more than read
// variables and constants.
static bool note_reads(leading_scan* scan, const node* n) {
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

static bool is_scalar(cg_type* t) {
  t = type_strip(t);
  return t && (t->kind == TK_BASE || t->kind == TK_POINTER || t->kind == TK_ENUM);
}

static void scan_leading_statement(leading_scan* scan, const node* s) {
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
  func_open_stmts(f);
  for (uint32_t i = 0; i < vec_size(f->stmts) && !scan.is_stopped; i++)
    scan_leading_statement(&scan, static_cast<node*>(vec_get(f->stmts, i)));
  func_close_stmts(f);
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

