// Statement rewriting. Each statement of a function body is split into
// simple statements: "&&", "||" and "?:" become branches to compiler-made
// labels, sequences become separate statements, statements without effect
// are dropped. Each simple statement then goes through the simplifier and
// the call-argument rules until nothing changes, and post-increments whose
// value is used are split off behind it.
#include <cstdlib>
#include <cstring>

#include "coriant.h"
#include "msg.h"
#include "msg_numbers.h"
#include "regs.h"
#include "xalloc.h"

static cg_type* lc_return_type();   // result type of the function being lowered
static node* keep_operand(node* n);  // a unary node's operand in its place

// ---- labels ----------------------------------------------------------------

namespace {
uint32_t label_counter = 0;   // 32-bit: never wraps
}

uint32_t label_next() {
  QASSERT(label_counter + 1 < LABEL_NUMBER_LIMIT);
  return ++label_counter;
}

node* label_node(int32_t base_value, uint32_t number) {
  node* c = const_node(base_value + (int32_t)number);
  c->type = base.v;
  c->marks |= NM_COMPILER_CONST;
  return c;
}

void label_reset() { label_counter = 0; }

// ---- statement builders ----------------------------------------------------------------

namespace {
node* define_label(int32_t base_value, uint32_t number) {
  return tree_make(OP_LABEL, label_node(base_value, number), nullptr);
}

node* jump(int32_t base_value, uint32_t number) { return tree_make(OP_GOTO, label_node(base_value, number), nullptr); }

// Branch to the label when the condition holds; compiler-made, so a
// condition that folds to a constant gives no warning.
node* branch(node* condition, int32_t base_value, uint32_t number) {
  node* b = tree_make(OP_CASE, condition, label_node(base_value, number));
  b->marks |= NM_COMPILER_CONST;
  return b;
}

node* logical_not(node* n) { return tree_make(OP_NOT, n, nullptr); }

bool is_volatile(const node* n) { return n && (type_quals(n->type) & Q_VOLATILE); }

node* typed_const(int32_t v, cg_type* t) {
  node* c = const_node(fit_value(v, t));
  c->type = t;
  return c;
}

void emit(node* s, vec* list) { tree_rewrite(s, list); }

// A conversion to void: the value is discarded on purpose, so dropping it is
// no news to the programmer.
bool is_void_cast(const node* n) { return n && n->op == OP_CONV && n->type && type_strip(n->type) == base.v; }

// The argument va_arg reads (`va_arg(ap, long);` steps over one unread):
// the read is the macro's, not the program's.
bool is_va_arg_read(const node* n) {
  if (!n || n->op != OP_DEREF) return false;
  const node* p = n->left;
  while (p && p->op == OP_CONV) p = p->left;
  return p && (p->marks & NM_VA_STEP);
}

// A part of the statement being lowered was dropped as having no effect.
void note_dropped() {
  if (!current_lowering().unwarned_drops) current_lowering().dropped++;
}

// The statements for "x op= v" with v a logical value (&& or ||), or for a
// return of it when x is null.
void logical_value(int op, node* x, node* v, vec* list) {
  int32_t f = v->op == OP_LAND ? 0 : 1;
  cg_type* t = x ? x->type : v->type;
  bool is_return = x == nullptr;
  auto store = [&](int32_t k) {
    if (is_return) return tree_make(OP_RETURN, typed_const(k, lc_return_type()), nullptr);
    return tree_make(op, tree_copy(x), typed_const(k, t));
  };
  // The logical value equals f: "||" is true, "&&" is false.
  node* equals_f = f ? v : logical_not(v);
  bool simple = !is_return && op == OP_ASSIGN && !is_volatile(x) && !tree_uses_symbol(v, x->sym);
  if (simple) {
    uint32_t n = label_next();
    emit(store(f), list);
    emit(branch(equals_f, LB_LOGIC_SIMPLE, n), list);
    emit(store(1 - f), list);
    emit(define_label(LB_LOGIC_SIMPLE, n), list);
    return;
  }
  uint32_t p = label_next(), q = label_next();
  emit(branch(equals_f, LB_LOGIC_L1, p), list);
  emit(store(1 - f), list);
  emit(jump(LB_LOGIC_L2, q), list);
  emit(define_label(LB_LOGIC_L1, p), list);
  emit(store(f), list);
  emit(define_label(LB_LOGIC_L2, q), list);
}

// The statements for "x op= c ? a : b", or a return of it when x is null.
void conditional_value(int op, node* x, node* v, cg_type* conversion, vec* list) {
  node* c = v->left;
  node* a = v->right->left;
  node* b = v->right->right;
  v->left = nullptr;
  v->right->left = v->right->right = nullptr;
  tree_free(v);
  auto store = [&](node* arm) {
    if (conversion) arm = convert_to(arm, conversion);
    if (!x) return tree_make(OP_RETURN, convert_to(arm, lc_return_type()), nullptr);
    return tree_make(op, tree_copy(x), arm);
  };
  // The simple form evaluates b before c: only when b has no effect and x
  // is read by none of c, a and b.
  bool simple = x && op == OP_ASSIGN && !is_volatile(x) && !tree_uses_symbol(c, x->sym) &&
                !tree_uses_symbol(a, x->sym) && !tree_uses_symbol(b, x->sym) && !tree_has_side_effects(b);
  if (simple) {
    uint32_t n = label_next();
    emit(store(b), list);
    emit(branch(logical_not(c), LB_COND_SIMPLE, n), list);
    emit(store(a), list);
    emit(define_label(LB_COND_SIMPLE, n), list);
    return;
  }
  uint32_t p = label_next(), q = label_next();
  emit(branch(c, LB_COND_VALUE, p), list);
  emit(store(b), list);
  emit(jump(LB_COND_VALUE, q), list);
  emit(define_label(LB_COND_VALUE, p), list);
  emit(store(a), list);
  emit(define_label(LB_COND_VALUE, q), list);
}

bool is_value_op(const node* n) { return n && (n->op == OP_LAND || n->op == OP_LOR || n->op == OP_QUEST); }

bool is_target_op(int op) {
  return op == OP_ASSIGN || op == OP_ASAND || op == OP_ASADD || op == OP_ASSUB || op == OP_ASXOR || op == OP_ASOR;
}

// A statement whose whole value is a logical or conditional value, through
// at most one conversion: lowered into branches. Returns false otherwise.
bool lower_root_value(node* s, vec* list) {
  node* x = nullptr;
  node** slot = nullptr;
  int op = s->op;
  if (is_target_op(op) && s->left && s->left->op == OP_ID && !is_volatile(s->left)) {
    x = s->left;
    slot = &s->right;
  } else if (op == OP_RETURN) {
    slot = &s->left;
  } else {
    return false;
  }
  node* v = *slot;
  cg_type* conversion = nullptr;
  if (v && v->op == OP_CONV && is_value_op(v->left)) {
    conversion = v->type;
    v = v->left;
  }
  if (!is_value_op(v)) return false;
  if (v->op == OP_QUEST && (!v->right || v->right->op != OP_COLON)) return false;
  node* whole = *slot;
  if (conversion) whole->left = nullptr;
  *slot = nullptr;
  if (conversion) tree_free(whole);
  if (v->op == OP_QUEST) conditional_value(op, x, v, conversion, list);
  else logical_value(op, x, v, list);
  tree_free(s);
  return true;
}

// A bit variable, or its negation, as an operand the bit patterns take.
static bool is_bit_operand(const node* v) {
  if (v && v->op == OP_NOT) v = v->left;
  return v && v->op == OP_ID && type_arith(v->type) == AK_BIT;
}

// "x &= v", "x |= v" and "x ^= v" into a bit variable x of a value v other
// than a bit: a branch on v around the change, v read once. x &= v clears x
// unless v holds, x |= v sets it when v holds, x ^= v toggles it then.
bool lower_bit_compound(node* s, vec* list) {
  int op = s->op;
  if ((op != OP_ASAND && op != OP_ASOR && op != OP_ASXOR) || !s->left || s->left->op != OP_ID ||
      type_arith(s->left->type) != AK_BIT || !s->right || s->right->op == OP_CONST || is_bit_operand(s->right))
    return false;
  node* x = s->left;
  node* v = s->right;
  s->left = s->right = nullptr;
  tree_free(s);
  uint32_t n = label_next();
  node* change = op == OP_ASAND  ? tree_make(OP_ASSIGN, tree_copy(x), typed_const(0, x->type))
                 : op == OP_ASOR ? tree_make(OP_ASSIGN, tree_copy(x), typed_const(1, x->type))
                                 : tree_make(OP_ASXOR, tree_copy(x), typed_const(1, x->type));
  emit(branch(op == OP_ASAND ? v : logical_not(v), LB_LOGIC_SIMPLE, n), list);
  emit(change, list);
  emit(define_label(LB_LOGIC_SIMPLE, n), list);
  tree_free(x);
  return true;
}

// A logical or conditional value used inside a larger expression is
// computed into a temporary first.
struct value_search {
  node* found = nullptr;
};

node* find_value(void* context, node* n, bool, bool, bool) {
  value_search* vs = static_cast<value_search*>(context);
  if (vs->found) return nullptr;
  node* v = n->op == OP_CONV && is_value_op(n->left) ? n : (is_value_op(n) ? n : nullptr);
  if (!v) return n;
  if (v->op == OP_QUEST && (!v->right || v->right->op != OP_COLON)) return n;
  if (n->op == OP_QUEST && n->right && n->right->op == OP_COLON) {}
  vs->found = v;
  return nullptr;
}

node* replace_node(node* tree, node* old, node* with) {
  if (tree == old) return with;
  if (!tree) return tree;
  for (uint32_t i = 0; tree->operands && i < vec_size(tree->operands); i++) {
    node* e = static_cast<node*>(vec_get(tree->operands, i));
    vec_set(tree->operands, replace_node(e, old, with), i);
  }
  if (!op_is_leaf(tree->op)) tree->left = replace_node(tree->left, old, with);
  if (op_is_binary(tree->op)) tree->right = replace_node(tree->right, old, with);
  return tree;
}

node* lower_inner_values(node* s, vec* list) {
  for (int guard = 0; guard < 10000; guard++) {
    value_search vs;
    tree_walk(WALK_NRL, &vs, s, find_value);
    if (!vs.found) return s;
    node* v = vs.found;
    cg_type* t = v->type;
    bool is_bit = type_arith(t) == AK_BIT || type_size(t) == 0;
    cg_symbol* temp = lower_temp(is_bit ? base.uc : t);
    node* use = id_node(temp);
    if (is_bit) {
      node* zero = typed_const(0, base.uc);
      use = tree_make(OP_NE, use, zero);
    }
    s = replace_node(s, v, use);
    emit(tree_make(OP_ASSIGN, id_node(temp), is_bit ? convert_to(v, base.uc) : v), list);
  }
  return s;
}

// ---- call arguments ----------------------------------------------------------------

bool contains_call(const node* n) {
  struct finder {
    static bool is_call(void*, node* x) { return x->op == OP_CALL; }
  };
  return tree_find(const_cast<node*>(n), nullptr, finder::is_call) != nullptr;
}

// The first call inside a tree, replaced by a temporary that a statement
// before computes (*changed set).
node* call_into_temp(node* tree, vec* list, bool* changed) {
  struct finder {
    static bool is_call(void*, node* x) { return x->op == OP_CALL; }
  };
  node* call = tree_find(tree, nullptr, finder::is_call);
  if (!call) return tree;
  cg_symbol* temp = lower_temp(call->type);
  tree = replace_node(tree, call, id_node(temp));
  tree_rewrite(tree_make(OP_ASSIGN, id_node(temp), call), list);
  *changed = true;
  return tree;
}

// An argument stored at an offset into the callee's parameter block
// (*(&?f + k)), named by the parameter at that offset instead: a routine's
// result copied there is then copied byte by byte, downwards where the
// compiled stack lays the block 1 to size - 1 bytes above the routine's
// (expand.cpp, copy_runs_down; a copy through a file-select pair only walks
// up, and overwrote the result's last bytes before it read them).
static void name_parameter(node* call, node* store) {
  if (!call->left || call->left->op != OP_ID || !call->left->sym || store->op != OP_ASSIGN) return;
  cg_symbol* f = call->left->sym;
  node* d = store->left;
  if (!f->params || !d || d->op != OP_DEREF || !d->left || d->left->op != OP_ADD) return;
  node* a = d->left->left;
  node* k = d->left->right;
  if (!a || a->op != OP_ADDR || !a->left || a->left->op != OP_ID || !a->left->sym ||
      a->left->sym->name[0] != '?' || !k || k->op != OP_CONST)
    return;
  for (uint32_t i = 0; i < vec_size(f->params); i++) {
    cg_symbol* p = static_cast<cg_symbol*>(vec_get(f->params, i));
    if (p->frame_offset != k->value || type_size(p->type) != type_size(d->type)) continue;
    node* id = id_node(p);
    id->type = d->type;
    id->call_word = d->call_word;
    store->left = id;
    tree_free(d);
    return;
  }
}

// Arguments that hold calls: the first moves to the front of the argument
// list, so that its call runs before any argument is stored; the others are
// computed into temporaries before the statement. Parameter blocks of
// functions that are never active together may share memory. Without a
// list (no statement can go before) only the first one moves. *changed is
// set when something moved.
void order_arguments(node* call, vec* list, bool* changed) {
  if (list && contains_call(call->left)) call->left = call_into_temp(call->left, list, changed);
  node* args = call->right;
  if (!args || args->op != OP_CALLARGS || !args->operands) return;
  int first = -1;
  for (uint32_t i = 0; i < vec_size(args->operands); i++) {
    node* store = static_cast<node*>(vec_get(args->operands, i));
    node* value = store->op == OP_ASSIGN ? store->right : store;
    if (!contains_call(value)) continue;
    bool in_register = store->op == OP_ASSIGN && store->left && store->left->op == OP_REG;
    if (first < 0 && !(in_register && vec_size(args->operands) > 1)) {
      first = (int)i;
      name_parameter(call, store);
      if (i != 0) {
        vec_move(args->operands, i, 0);
        *changed = true;
      }
      continue;
    }
    if (!list) continue;
    if (store->op == OP_ASSIGN) store->right = call_into_temp(store->right, list, changed);
    else vec_set(args->operands, call_into_temp(store, list, changed), i);
  }
}

struct argument_walk {
  vec* list;
  bool is_calls_only = false;   // the arguments of calls only, sequences stay
  bool is_changed = false;      // a rule changed the statement: the rules run again
};

// A sequence taken apart: its left part becomes a statement of the list, its
// right part (which keeps the sequence's source text) is what is left
// (*changed set).
static node* take_sequence(node* n, vec* list, bool* changed) {
  node* left = n->left;
  node* right = n->right;
  n->left = n->right = nullptr;
  if (!right->source_text) right->source_text = n->source_text, n->source_text = nullptr;
  node_free(n);
  tree_rewrite(left, list);
  *changed = true;
  return right;
}

node* argument_rules(void* context, node* n, bool is_conditional, bool, bool) {
  argument_walk* aw = static_cast<argument_walk*>(context);
  vec* list = aw->list;
  if (n->op == OP_SEQ && !aw->is_calls_only && !is_conditional && n->left && n->right) return take_sequence(n, list, &aw->is_changed);
  if (n->op == OP_CALL) order_arguments(n, list, &aw->is_changed);
  return n;
}

// The sequences a statement reaches unconditionally, outermost first: the left part of each becomes a
// statement ahead of those its right part gives. The walk of the argument rules reaches inner nodes
// first, so from `t = v ; (v -= 1 ; f(t))` (a call lowered with `v--` among its arguments) it wrote
// the step before the copy, and the callee was given the stepped value. Operands are taken in the
// order they are evaluated; the right operand of "&&", "||" and "?" is left to the walk, which does
// not take sequences out of conditional contexts.
static node* split_sequences(node* n, vec* list, bool* changed) {
  if (!n) return n;
  while (n->op == OP_SEQ && n->left && n->right) n = take_sequence(n, list, changed);
  if (op_is_leaf(n->op)) return n;
  if (n->left) n->left = split_sequences(n->left, list, changed);
  for (uint32_t i = 0; n->operands && i < vec_size(n->operands); i++)
    vec_set(n->operands, split_sequences(static_cast<node*>(vec_get(n->operands, i)), list, changed), i);
  uint32_t f = op_flags(n->op);
  bool is_right_conditional = (f & (OPF_LEFT_FIRST | OPF_OTHER_TYPE)) == (OPF_LEFT_FIRST | OPF_OTHER_TYPE);
  if (op_is_binary(n->op) && n->right && !is_right_conditional) n->right = split_sequences(n->right, list, changed);
  return n;
}

// ---- marking ----------------------------------------------------------------

struct marking_walk {
  vec* after;   // increments split off behind the statement
};

node* marking_rules(void* context, node* n, bool is_conditional, bool is_control, bool) {
  marking_walk* mw = static_cast<marking_walk*>(context);
  bool effect = (op_flags(n->op) & (OPF_CONTROL | OPF_EFFECT)) ||
                ((n->op == OP_ID || n->op == OP_DEREF) && is_volatile(n) && !tree_names_array(n));
  if ((n->left && !op_is_leaf(n->op) && (n->left->marks & NM_EFFECT)) ||
      (op_is_binary(n->op) && n->right && (n->right->marks & NM_EFFECT)))
    effect = true;
  if ((n->op == OP_INC || n->op == OP_DEC) && !is_conditional && !is_control && increment_by_one(n)) {
    node* copy = tree_copy(n->left);
    n->op = n->op == OP_INC ? OP_ASADD : OP_ASSUB;
    vec_push(mw->after, n);
    return copy;
  }
  if (effect) n->marks |= NM_EFFECT;
  return n;
}

bool keeps_statement(const node* s) {
  if (!s) return false;
  if ((op_flags(s->op) & (OPF_CONTROL | OPF_EFFECT))) return true;
  return (s->op == OP_ID || s->op == OP_DEREF) && is_volatile(s) && !tree_names_array(s);
}

void drop_keeping_effects(node* s, vec* list) {
  node* l = op_is_leaf(s->op) ? nullptr : s->left;
  node* r = op_is_binary(s->op) ? s->right : nullptr;
  s->left = s->right = nullptr;
  if (s->operands) {
    for (uint32_t i = 0; i < vec_size(s->operands); i++) tree_rewrite(static_cast<node*>(vec_get(s->operands, i)), list);
    vec_free(s->operands);
    s->operands = nullptr;
  }
  node_free(s);
  if (l) tree_rewrite(l, list);
  if (r) tree_rewrite(r, list);
}

void attach_pending(node* s) {
  if (current_lowering().pending_text && !s->source_text) {
    s->source_text = current_lowering().pending_text;
    current_lowering().pending_text = nullptr;
  }
}

// Steps 3 to 5 for one simple statement.
void rewrite_simple(node* s, vec* list) {
  // A statement with an effect (x += 0) or a branch (on a constant) that
  // simplifies to nothing was not written without effect: its dropping is
  // not counted.
  bool is_counted = s->op != OP_CASE && !tree_has_side_effects(s);
  // The sequences first: a value computed into a temporary by a statement
  // before (a "&&" among a call's arguments) may read what a sequence ahead
  // of it writes (`f2(m(1, g++) && (g = 1), 0)`: m's copy of g).
  bool is_split = false;
  s = split_sequences(s, list, &is_split);
  s = lower_inner_values(s, list);
  int rounds = 0;
  bool is_changed = false;
  do {
    s = simplify_expression(s);
    argument_walk aw{list};
    s = split_sequences(s, list, &aw.is_changed);
    s = tree_walk(WALK_RLN, &aw, s, argument_rules);
    is_changed = aw.is_changed;
    if (++rounds == 10) msg_print("Looping around nodeRewrite");
  } while (is_changed && rounds < 100);
  if (!keeps_statement(s)) {
    if (is_counted) note_dropped();
    else current_lowering().unwarned_drops++;
    if (s && (tree_has_side_effects(s))) {
      drop_keeping_effects(s, list);
    } else {
      tree_free(s);
    }
    if (!is_counted) current_lowering().unwarned_drops--;
    return;
  }
  if (s->op == OP_SEQ || s->op == OP_COMMA || s->op == OP_LAND || s->op == OP_LOR || s->op == OP_QUEST ||
      s->op == OP_CASE) {
    if (s->op != OP_CASE || (s->left && (s->left->op == OP_SEQ || s->left->op == OP_LAND || s->left->op == OP_LOR))) {
      tree_rewrite(s, list);
      return;
    }
  }
  attach_pending(s);
  vec_push(list, s);
  marking_walk mw{vec_new()};
  s = tree_walk(WALK_RLN, &mw, s, marking_rules);
  vec_set(list, s, vec_size(list) - 1);
  for (uint32_t i = 0; i < vec_size(mw.after); i++) vec_push(list, vec_get(mw.after, i));
  vec_free(mw.after);
}

// A branch on a condition: sequences in front, assignments mistaken for
// comparisons, and "&&" / "||" split into branches.
void rewrite_branch(node* s, vec* list) {
  node* cond = s->left;
  while (cond->op == OP_SEQ) {
    node* before = cond->left;
    node* rest = cond->right;
    cond->left = cond->right = nullptr;
    node_free(cond);
    tree_rewrite(before, list);
    cond = rest;
  }
  s->left = cond;
  if ((cond->op == OP_NE || cond->op == OP_EQ) && cond->left && cond->left->op == OP_ASSIGN && cond->right &&
      cond->right->op == OP_CONST && cond->right->value == 0 && cond->left->right &&
      cond->left->right->op == OP_CONST) {
    if (!simplify_silent) msg_report(MSG_ASSIGN_IN_CONDITION);
    bool taken = (cond->left->right->value != 0) == (cond->op == OP_NE);
    node* assignment = cond->left;
    cond->left = nullptr;
    node* target = s->right;
    s->right = nullptr;
    tree_free(s);
    tree_rewrite(assignment, list);
    if (taken) tree_rewrite(tree_make(OP_GOTO, target, nullptr), list);
    else tree_free(target);
    return;
  }
  if (cond->op == OP_NOT && (cond->left->op == OP_LAND || cond->left->op == OP_LOR)) {
    node* inner = cond->left;   // !(a && b) is !a || !b, !(a || b) is !a && !b
    cond->left = nullptr;
    node_free(cond);
    inner->op = inner->op == OP_LAND ? OP_LOR : OP_LAND;
    inner->left = logical_not(inner->left);
    inner->right = logical_not(inner->right);
    s->left = cond = inner;
  }
  if (cond->op == OP_LAND) {
    uint32_t n = label_next();
    node* target = s->right;
    s->left = s->right = nullptr;
    bool made = s->marks & NM_COMPILER_CONST;
    tree_free(s);
    node* first = branch(logical_not(cond->left), LB_AND_BRANCH, n);
    node* second = tree_make(OP_CASE, cond->right, target);
    if (made) second->marks |= NM_COMPILER_CONST;
    cond->left = cond->right = nullptr;
    node_free(cond);
    tree_rewrite(first, list);
    tree_rewrite(second, list);
    tree_rewrite(define_label(LB_AND_BRANCH, n), list);
    return;
  }
  if (cond->op == OP_LOR) {
    node* target = s->right;
    s->left = s->right = nullptr;
    bool made = s->marks & NM_COMPILER_CONST;
    tree_free(s);
    node* first = tree_make(OP_CASE, cond->left, tree_copy(target));
    node* second = tree_make(OP_CASE, cond->right, target);
    if (made) first->marks |= NM_COMPILER_CONST, second->marks |= NM_COMPILER_CONST;
    cond->left = cond->right = nullptr;
    node_free(cond);
    tree_rewrite(first, list);
    tree_rewrite(second, list);
    return;
  }
  rewrite_simple(s, list);
}

// "a && b" or "a || b" as a statement: b runs only when a allows.
void rewrite_logical_statement(node* s, vec* list) {
  bool is_and = s->op == OP_LAND;
  uint32_t n = label_next();
  int32_t base_value = is_and ? LB_AND_STMT : LB_OR_STMT;
  node* a = s->left;
  node* b = s->right;
  s->left = s->right = nullptr;
  node_free(s);
  // b's truth value is never used: b != 0 runs as b (`ok && (x = 1)` drops nothing).
  if (b->op == OP_NE && b->right && b->right->op == OP_CONST && b->right->value == 0) b = keep_operand(b);
  tree_rewrite(branch(is_and ? logical_not(a) : a, base_value, n), list);
  tree_rewrite(b, list);
  tree_rewrite(define_label(base_value, n), list);
}

void rewrite_arm(node* arm, bool is_unwarned, vec* list) {
  if (is_unwarned) current_lowering().unwarned_drops++;
  tree_rewrite(arm, list);
  if (is_unwarned) current_lowering().unwarned_drops--;
}

void rewrite_conditional_statement(node* s, vec* list) {
  if (!s->right || s->right->op != OP_COLON) {
    rewrite_simple(s, list);
    return;
  }
  uint32_t p = label_next(), q = label_next();
  // When some part has an effect, an arm without one is the idiom's filler
  // (`ok ? f() : 0`, `assert`): its dropping is not counted.
  // An arm of a statement known to be without effect is without effect too:
  // it is not searched again.
  bool is_unwarned = !current_lowering().idle_depth && tree_has_side_effects(s);
  node* c = s->left;
  node* a = s->right->left;
  node* b = s->right->right;
  s->left = nullptr;
  s->right->left = s->right->right = nullptr;
  tree_free(s);
  bool is_a_unwarned = is_unwarned || is_void_cast(a), is_b_unwarned = is_unwarned || is_void_cast(b);
  if (a->op == OP_CONV) a = keep_operand(a);
  if (b->op == OP_CONV) b = keep_operand(b);
  tree_rewrite(branch(logical_not(c), LB_COND_STMT, p), list);
  if (!is_unwarned) current_lowering().idle_depth++;
  rewrite_arm(a, is_a_unwarned, list);
  tree_rewrite(jump(LB_COND_STMT, q), list);
  tree_rewrite(define_label(LB_COND_STMT, p), list);
  rewrite_arm(b, is_b_unwarned, list);
  tree_rewrite(define_label(LB_COND_STMT, q), list);
  if (!is_unwarned) current_lowering().idle_depth--;
}
}  // namespace

// The call-argument rules on a statement that is lowered already, for the
// calls made after lowering (the rewrite pass of code selection).
node* order_call_arguments(node* s, vec* list) {
  int rounds = 0;
  bool is_changed = false;
  do {
    argument_walk aw{list, true};
    s = tree_walk(WALK_RLN, &aw, s, argument_rules);
    is_changed = aw.is_changed;
  } while (is_changed && ++rounds < 100);
  return s;
}

static cg_type* lc_return_type() {
  cg_type* ft = current_lowering().func ? type_strip(current_lowering().func->sym->type) : nullptr;
  return ft && ft->kind == TK_FUNCTION && ft->sub ? ft->sub : base.v;
}

static node* keep_operand(node* n) {
  node* l = n->left;
  n->left = nullptr;
  if (!l->source_text) {
    l->source_text = n->source_text;
    n->source_text = nullptr;
  }
  tree_free(n);
  return l;
}

bool tree_rewrite(node* s, vec* list) {
  if (!s) return true;
  if (s->source_text && !current_lowering().pending_text) {
    current_lowering().pending_text = s->source_text;
    s->source_text = nullptr;
  }
  uint32_t before = vec_size(list);
  switch (s->op) {
    case OP_CASE: rewrite_branch(s, list); break;
    case OP_LAND:
    case OP_LOR: rewrite_logical_statement(s, list); break;
    case OP_QUEST: rewrite_conditional_statement(s, list); break;
    case OP_SEQ:
    case OP_COMMA: {
      node* l = s->left;
      node* r = s->right;
      s->left = s->right = nullptr;
      node_free(s);
      tree_rewrite(l, list);
      tree_rewrite(r, list);
      break;
    }
    case OP_INC:
    case OP_DEC:
      s->op = s->op == OP_INC ? OP_ASADD : OP_ASSUB;
      rewrite_simple(s, list);
      break;
    default: {
      if (!keeps_statement(s)) {
        bool is_discard = is_void_cast(s) || is_va_arg_read(s);
        if (is_discard) current_lowering().unwarned_drops++;
        else note_dropped();
        drop_keeping_effects(s, list);
        if (is_discard) current_lowering().unwarned_drops--;
        break;
      }
      // Constants fold and sequences come to the top before values are
      // lowered, so that a sequence's left part runs first.
      int op = s->op;
      bool has_effect = tree_has_side_effects(s);
      s = simplify_expression(s);
      if (s->op != op) {
        // What an assignment or a volatile read simplifies to was written with an effect (x = x).
        if (has_effect) current_lowering().unwarned_drops++;
        tree_rewrite(s, list);
        if (has_effect) current_lowering().unwarned_drops--;
        break;
      }
      if (lower_root_value(s, list)) break;
      if (lower_bit_compound(s, list)) break;
      rewrite_simple(s, list);
      break;
    }
  }
  return vec_size(list) == before;
}

namespace {
// Statements that are not expressions: branches, jumps, labels, returns,
// switches, assembly and the empty statement.
bool is_expression_statement(const node* s) {
  switch (s->op) {
    case OP_CASE: case OP_GOTO: case OP_GOTO_END: case OP_LABEL: case OP_LABEL_END: case OP_RETURN:
    case OP_SWITCH: case OP_ASM: case OP_LIST_END: return false;
    default: return true;
  }
}

// Whether the tree stores, calls or reads a volatile object; *has_idle is set
// when the left operand of a sequence has no effect (x = (a, b)), which the
// simplifier drops wherever it stands. A cast to void discards on purpose.
// One walk: each node is looked at once.
bool scan_effects(const node* n, bool* has_idle) {
  if (!n) return false;
  bool effect = (op_flags(n->op) & OPF_EFFECT) || ((n->op == OP_ID || n->op == OP_DEREF) && is_volatile(n) && !tree_names_array(n));
  for (uint32_t i = 0; n->operands && i < vec_size(n->operands); i++)
    effect |= scan_effects(static_cast<const node*>(vec_get(n->operands, i)), has_idle);
  if (op_is_leaf(n->op)) return effect;
  bool left = scan_effects(n->left, has_idle);
  if (n->op == OP_SEQ && n->left && !left && !is_void_cast(n->left)) *has_idle = true;
  if (op_is_binary(n->op)) effect |= scan_effects(n->right, has_idle);
  return effect || left;
}

// What a statement's report depends on, seen before it is lowered.
struct statement_check {
  bool is_checked = false;      // code the program wrote, and not discarded by a cast to void
  bool is_expression = false;   // an expression statement (759 applies)
  bool has_effect = false;      // it stores, calls or reads a volatile object
};

statement_check check_before(const node* raw, node* lowered) {
  statement_check c;
  if (simplify_silent || !raw || !lowered || lowered->op == OP_ASM || is_void_cast(lowered)) return c;
  c.is_checked = true;
  c.is_expression = is_expression_statement(lowered);
  bool has_idle = false;
  c.has_effect = scan_effects(lowered, &has_idle);
  // A conditional statement with an effect drops its idle parts without a word (`ok ? f() : 0`).
  bool is_unwarned_conditional = lowered->op == OP_QUEST && c.has_effect;
  if (!is_unwarned_conditional && has_idle) current_lowering().dropped++;
  return c;
}

// 759 for an expression statement that lowered to nothing, 760 for a
// statement of which a part without effect was dropped, at its line.
void report_no_effect(const node* raw, const statement_check& c, bool is_empty) {
  int number = 0;
  if (c.is_expression && is_empty && !c.has_effect) number = MSG_NO_CODE;
  else if (current_lowering().dropped) number = MSG_NO_EFFECT;
  if (!number) return;
  int32_t line = raw->line;
  msg_set_position(raw->file ? raw->file : "", &line, nullptr, nullptr);
  msg_report(number);
  msg_set_position(rd.file, &rd.line, nullptr, nullptr);
}
}  // namespace

// The function's statements as read, lowered into its statement list; a
// return becomes the store of the function's result. The first lowering of
// the program's own code reports the statements without effect.
void lower_function(lowering_context* c) {
  lowering_scope scope(c);
  cg_func* f = c->func;
  c->callee_temps = 0;
  simplify_silence silence((f->sym->flags & SF_NO_WARNING) != 0 || c->is_relowering);
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) tree_free(static_cast<node*>(vec_get(f->stmts, i)));
  vec_clear(f->stmts);
  trees_pack_free(f->stmts_packed);   // a lowering before, packed
  f->stmts_packed = nullptr;
  // Statements made while a statement is split carry its own file and line,
  // so that messages about them name the source, not the last file read.
  tree_position_scope position;
  for (uint32_t i = 0; i < vec_size(f->as_read); i++) {
    node* raw = static_cast<node*>(vec_get(f->as_read, i));
    retarget_element_steps(raw);
    node* lowered = tree_lower(raw);
    if (raw) position.set(raw->file, raw->line);
    c->dropped = c->unwarned_drops = c->idle_depth = 0;
    statement_check check = check_before(raw, lowered);
    uint32_t before = vec_size(f->stmts);
    tree_rewrite(lowered, f->stmts);
    if (check.is_checked) report_no_effect(raw, check, vec_size(f->stmts) == before);
  }
  free(c->pending_text);
  c->pending_text = nullptr;
  for (uint32_t i = 0; i < vec_size(f->stmts); i++) {
    node* s = static_cast<node*>(vec_get(f->stmts, i));
    if (s->op != OP_RETURN) continue;
    position.set(s->file, s->line);
    vec_set(f->stmts, return_store(f, s), i);
  }
}
